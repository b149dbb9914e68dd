// The component on each attribute button of a card: the value, and its display text.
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
};

}  // namespace game
