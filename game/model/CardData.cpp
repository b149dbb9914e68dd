// The attribute values of a card by index.
#include "game/model/CardData.h"

namespace game {

// Maps an attribute index to the field that holds it. The case labels need game:: because inside
// this method the bare names mean the float fields, which cannot be case labels.
float CardData::Value(int index) const {
    switch (index) {
        case game::PRICE:
            return PRICE;
        case game::MAX_RANGE:
            return MAX_RANGE;
        case game::CHARGE_TIME:
            return CHARGE_TIME;
        case game::BATTERY_CAPACITY:
            return BATTERY_CAPACITY;
        case game::POWER:
            return POWER;
        case game::BOOT_CAPACITY:
            return BOOT_CAPACITY;
        default:
            return 0;
    }
}

}  // namespace game
