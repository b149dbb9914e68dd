// Letters of UTF-8 text. Where a name is cut at a letter or its case is changed, these work on
// whole code points, never on bytes: a byte cut out of a multi-byte letter is broken UTF-8, which
// the room service refuses in a nickname and the font cannot draw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

// The first letter of the text: its first code point with the combining marks that follow it
// ("A" and a combining ring stay together). A byte that starts no well-formed sequence gives
// U+FFFD, so the result is always well-formed; empty text gives "".
std::string FirstLetter(std::string_view text);

// The text with every letter in upper (lower) case, by the simple one-to-one case mappings of the
// Latin, Greek, Cyrillic and Armenian letters and the full-width Latin ones; other code points stay
// as they are ("ß" stays "ß"). Bytes that are not well-formed UTF-8 become U+FFFD.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// A player's name as the plates show it: the organisation, a line break, then in bold the first
// name and the initial of the next ("Harbourside Motors\n <b>Mara L"). Of three or more words the
// first is a title and is skipped. The words are the screen name's, already cleaned.
std::string PlateName(std::string_view organisation, const std::vector<std::string>& words);

}  // namespace game
