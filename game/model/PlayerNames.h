// How a player's display name is shortened on plates, rows and avatar discs.
#pragma once

#include <string>

namespace game {

// The short name a plate shows: the name without the organisation that a display name puts on
// the line before it (or before a " / "), the first word in full and the last word's initial
// ("Harbourside Motors\n <b>Mara L" and "Mara Lindqvist" -> "Mara L").
std::string PlateName(const std::string& full);
// Up to two initials: the first letters of the first and the last word of the short name.
std::string Initials(const std::string& full);

}  // namespace game
