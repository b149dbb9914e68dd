// One car card of the catalogue and the six attributes it carries, in their fixed order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui.h"
#include "game/core/CardRules.h"

namespace game {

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

}  // namespace game
