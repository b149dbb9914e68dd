// The component on each attribute button of a card: the value, its display text and its rule.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class CardField : public engine::Behaviour {
  public:
    // The attribute's number in its text form, written when the card is filled.
    std::string value;
    // The text on the card that shows this attribute in its display form.
    engine::Ref<engine::Text> textElement;
    // True when the lower value of this attribute wins. Set once per button on the card template,
    // so the rule belongs to the attribute and is the same on every card.
    bool isLower = false;
};

}  // namespace game
