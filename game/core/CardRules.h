// The six attributes of a card, the rule of each, and the text and display forms of their values.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "game/core/MatchEnums.h"

namespace game {

// The attribute index is the position of the attribute's button on a card, the value a pick
// carries and the value the match messages send.
inline constexpr int PRICE = 0;
inline constexpr int MAX_RANGE = 1;
inline constexpr int CHARGE_TIME = 2;
inline constexpr int BATTERY_CAPACITY = 3;
inline constexpr int POWER = 4;
inline constexpr int BOOT_CAPACITY = 5;
inline constexpr int kAttributeCount = 6;

// The caption of each attribute's button, which the round pop-up quotes.
inline constexpr std::array<std::string_view, kAttributeCount> kAttributeCaptions = {
    "Price", "Range", "Charge time", "Battery", "Power", "Boot"};

// Whether the lower value of an attribute wins: a cheaper car and a faster charge are better, for
// the other four the higher value wins.
inline constexpr std::array<bool, kAttributeCount> kAttributeIsLower = {true,  false, true,
                                                                        false, false, false};

// The text form of an attribute value: general decimal form with up to seven significant digits,
// "." as the decimal point and no group separators (42500, 7.5, 77.4).
std::string TextForm(float value);

// Reads a text form back as a 32-bit float; text that is not a number reads as 0.
float ReadTextForm(std::string_view text);

// The charge time's display form: the digits after the point are minutes as they stand, so 7.5
// shows as 7h 5' and 8 as 8h.
std::string DisplayChargeTime(std::string_view textForm);

// The display form of an attribute on the card face, built from its text form.
std::string DisplayForm(int index, std::string_view textForm);

// The comparison that decides a round, from the active player's side: each value is read back from
// its text form; equal values draw whatever the rule, otherwise the rule says which side wins.
RoundResult CompareAttribute(std::string_view activeValue, std::string_view otherValue,
                             bool isLower);

// The same comparison on the values themselves: each is first rounded through its text form, so
// a round decides exactly as it would on the values the two cards show.
RoundResult CompareValues(float activeValue, float otherValue, bool isLower);

}  // namespace game
