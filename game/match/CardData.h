// One car card of the catalogue and the six attributes it carries, in their fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui.h"
#include "game/match/MatchEnums.h"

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

// A picture of a card: the address it is downloaded from, and the picture once it is in.
struct CardPicture {
    std::string address;
    engine::PictureRef picture;
};

struct CardData {
    std::string CARD_NAME;
    std::int32_t CARD_ID = 0;
    CardPicture CARD_SPRITE;
    CardPicture CARD_LOGO;
    float PRICE = 0;
    float MAX_RANGE = 0;
    float CHARGE_TIME = 0;
    float BATTERY_CAPACITY = 0;
    float POWER = 0;
    float BOOT_CAPACITY = 0;

    // The attribute of the given index; 0 for an index outside 0 to 5.
    float Value(int index) const;
};

// The catalogue owns its cards; hands and card views share the same records.
using CardPtr = std::shared_ptr<CardData>;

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

}  // namespace game
