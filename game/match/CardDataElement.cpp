// Filling a card face, enabling its buttons, colouring results and the gallery visibility check.
#include "game/match/CardDataElement.h"

#include "engine/engine.h"
#include "game/match/CardField.h"
#include "game/match/GamePlayManager.h"
#include "game/shell/Palette.h"

namespace game {

// Turns a catalogue record into a card face, lets its attribute buttons report picks and paints
// round results on them. InitCardData writes each attribute twice, as text form into the button's
// CardField and as display form on the face, and both follow the attribute index that also orders
// cardsFields. EnableCard and DisableCard share clickHandlers_, so the handlers one adds are the
// ones the other takes away. Outside play, a card with a viewport also switches objectToDisable by
// whether it overlaps that area.
void CardDataElement::on_create() {
    rect = object().canvas_rect();
}

void CardDataElement::on_update() {
    GamePlayManager* gm = GamePlayManager::ins;
    // During play, and for a card with no viewport, value and objectToDisable stay as they were
    // last set.
    if ((gm && gm->gameState == GameState::PLAY) || !viewport) {
        return;
    }
    value = is_rectTransformsOverlap(object(), viewport.get());
    if (objectToDisable) {
        objectToDisable->set_active(value);
    }
}

void CardDataElement::InitCardData(const CardPtr& data) {
    // A null record is stored too, but the face then keeps the texts and pictures of the card
    // before it.
    card = data;
    if (!data) {
        return;
    }
    ShowPictures();
    if (carName) {
        carName->set_text(data->CARD_NAME);
    }
    // The order here must match the attribute indexes, since Value, Field and DisplayForm below
    // all take the same i.
    engine::Ref<engine::Text> texts[kAttributeCount] = {price,           maxRange, chargeTime,
                                                        batteryCapacity, power,    bootCapacity};
    for (int i = 0; i < kAttributeCount; ++i) {
        std::string text = TextForm(data->Value(i));
        if (CardField* field = Field(i)) {
            // The field keeps the plain number, such as 7.5 for a charge time, while the face
            // shows it as 7h 5'.
            field->value = text;
        }
        if (texts[i]) {
            texts[i]->set_text(DisplayForm(i, text));
        }
    }
}

void CardDataElement::ShowPictures() {
    if (!card) {
        return;
    }
    // A picture that has not been downloaded leaves its place empty rather than a blank box.
    if (carImage) {
        carImage->picture = card->CARD_SPRITE.picture;
        carImage->color.a = carImage->picture ? 1.0f : 0.0f;
    }
    if (logo) {
        logo->picture = card->CARD_LOGO.picture;
        logo->color.a = logo->picture ? 1.0f : 0.0f;
    }
}

void CardDataElement::EnableCard() {
    engine::Ref<CardDataElement> self(this);
    for (int k = 0; k < static_cast<int>(cardsFields.size()); ++k) {
        engine::Button* button = cardsFields[k].get();
        if (!button) {
            continue;
        }
        // Each call adds a fresh set of handlers, so DisableCard must come before the card is
        // enabled again, or one click would report its index twice.
        engine::CallbackId id = button->on_click.add([self, k] {
            if (self) {
                self->OnCardClicked.invoke(k);
            }
        });
        clickHandlers_.emplace_back(k, id);
        if (auto* image = button->object().get<engine::Image>()) {
            image->color = engine::Color::white();
        }
    }
    isActive = true;
}

void CardDataElement::DisableCard() {
    // k is a position in cardsFields from the time of enabling, so the list must not shrink while
    // handlers are registered.
    for (auto [k, id] : clickHandlers_) {
        if (engine::Button* button = cardsFields[static_cast<std::size_t>(k)].get()) {
            button->on_click.remove(id);
        }
    }
    clickHandlers_.clear();
    isActive = false;
}

namespace {

// A picked row shows its caption and value in white on the result colour; at rest they are ink.
void TintRowTexts(engine::Object& row, bool picked, const char* tag = "") {
    for (engine::Object* child : row.children()) {
        // The result tag beside the value (a look of its own, absent from plain rows).
        if (child->name() == "Tag") {
            child->set_active(picked);
            for (engine::Object* label : child->children())
                if (auto* text = label->get<engine::Text>())
                    text->set_text(tag);
            continue;
        }
        if (auto* text = child->get<engine::Text>()) {
            if (child->name() == "Value") {
                text->color = picked ? engine::Color::white() : look::Ink();
            } else if (child->name() == "Caption" || child->name() == "Rule") {
                text->color = picked ? engine::Color::white() : look::InkSecondary();
                text->bold = picked;
            }
        }
    }
}

}  // namespace

void CardDataElement::SetDefaultColors() {
    for (const auto& b : cardsFields) {
        if (b) {
            if (auto* image = b->object().get<engine::Image>()) {
                image->color = engine::Color::white();
            }
            TintRowTexts(b->object(), false);
        }
    }
}

void CardDataElement::SetWinLoseColor(RoundResult result, int index) {
    // An index without a button is ignored, so no row is tinted for it.
    if (index < 0 || index >= static_cast<int>(cardsFields.size()) || !cardsFields[index]) {
        return;
    }
    if (auto* image = cardsFields[index]->object().get<engine::Image>()) {
        image->color = result == RoundResult::WIN    ? winColor
                       : result == RoundResult::LOSS ? lostColor
                                                     : drawColor;
    }
    TintRowTexts(cardsFields[index]->object(), true,
                 result == RoundResult::WIN    ? "WON"
                 : result == RoundResult::LOSS ? "LOST"
                                               : "DRAW");
}

bool CardDataElement::is_rectTransformsOverlap(const engine::Object& elem,
                                               const engine::Object* viewportObject) {
    // Both rectangles in screen pixels; a card counts as visible while it overlaps the area by
    // at least one pixel.
    const engine::Screen& screen = object().engine().screen();
    float k = screen.canvas_scale();
    // Without a viewport the whole screen is the area. Its pixel size is divided by the scale to
    // get canvas units, which the lines below turn back into pixels.
    engine::Rect area = viewportObject ? viewportObject->canvas_rect()
                                       : engine::Rect{0, 0, screen.width / k, screen.height / k};
    engine::Rect e = elem.canvas_rect();
    float areaLeft = area.x * k, areaRight = (area.x + area.w) * k;
    float areaTop = area.y * k, areaBottom = (area.y + area.h) * k;
    float left = e.x * k, right = (e.x + e.w) * k, top = e.y * k, bottom = (e.y + e.h) * k;
    // With an area from 0 to 100 pixels, a card whose left edge is at 99 still counts, while one
    // at 99.5 does not, since 99.5 is greater than 100 - 1.
    return !(left > areaRight - 1 || top > areaBottom - 1 || right < areaLeft + 1 ||
             bottom < areaTop + 1);
}

CardField* CardDataElement::Field(int index) const {
    // Callers get null for an index without a button and must test for it before they read the
    // field.
    if (index < 0 || index >= static_cast<int>(cardsFields.size()) || !cardsFields[index]) {
        return nullptr;
    }
    return cardsFields[index]->object().get<CardField>();
}

std::string CardDataElement::FieldCaption(int index) const {
    if (index < 0 || index >= static_cast<int>(cardsFields.size()) || !cardsFields[index]) {
        return {};
    }
    // The caption is the button object's name, so renaming the object changes the text of the
    // round pop-up.
    return cardsFields[index]->object().name();
}

std::string CardDataElement::CarNameText() const {
    return carName ? carName->text() : "";
}

engine::Object* CardDataElement::Cover() const {
    return cardCover ? &cardCover->object() : nullptr;
}

}  // namespace game
