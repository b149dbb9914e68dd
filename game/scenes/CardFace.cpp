// The card face's template.
#include "game/scenes/CardFace.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/match/CardDataElement.h"
#include "game/match/CardField.h"
#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WaitingPlayer.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/CardData.h"
#include "game/scenes/TableLook.h"
#include "game/shell/Icons.h"
#include "game/shell/LookKit.h"
#include "game/shell/MessageBox.h"
#include "game/shell/Palette.h"
#include "game/shell/TypeScale.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

using namespace kit::plain;

constexpr const char* kAttributeIcons[kAttributeCount] = {"icon-price.png",  "icon-range.png",
                                                          "icon-charge.png", "icon-battery.png",
                                                          "icon-power.png",  "icon-boot.png"};

}  // namespace

engine::Template CardTemplate() {
    return [](engine::Object* parent) {
        engine::Object* view = Node(parent, "Card");
        view->rect().size_delta = {kCardWidth, kCardHeight};
        auto* card = view->add<CardDataElement>();

        engine::Object* content = Node(view, "Content");
        Stretch(content);
        kit::Panel(content, engine::Color::white(), 24);
        kit::SoftShadow(content);
        card->objectToDisable = content;

        engine::Object* picture = Node(content, "Picture");
        PlaceTopLeft(picture, 18, 18, kCardWidth - 36, 184);
        kit::Panel(picture, engine::Color::white(), 16);
        kit::Gradient(picture, look::PictureTop(), look::PictureBottom());
        picture->add<engine::RectMask>();
        // A pale disc behind the car, as the studio light of the mockups.
        engine::Object* halo = Node(picture, "Halo");
        PlaceTopLeft(halo, 430, -70, 320, 320);
        kit::Panel(halo, engine::Color{1, 1, 1, 0.45f}, 160)->raycast_target = false;
        engine::Object* car = Node(picture, "CarImage");
        // The car right of centre, as tall as the panel.
        PlaceTopLeft(car, 300, 6, 540, 172);
        card->carImage = kit::Panel(car, engine::Color::white());
        card->carImage->preserve_aspect = true;
        engine::Object* disc = Node(picture, "LogoDisc");
        PlaceTopLeft(disc, 16, 16, 84, 84);
        kit::Panel(disc, engine::Color::white(), 42);
        engine::Object* logo = Node(disc, "Logo");
        PlaceTopLeft(logo, 12, 12, 60, 60);
        card->logo = kit::Panel(logo, engine::Color::white());
        card->logo->preserve_aspect = true;

        card->carName = TextNode(content, "CarName", "", kHeading, true, engine::TextAlign::Left,
                                 look::Ink(), 28, 202, kCardWidth - 56, 80)
                            ->get<engine::Text>();

        engine::Object* stats = Node(content, "Stats");
        PlaceTopLeft(stats, 18, 282, kCardWidth - 36, 6 * 120 + 5 * 8);
        engine::Ref<engine::Text>* values[kAttributeCount] = {
            &card->price,           &card->maxRange, &card->chargeTime,
            &card->batteryCapacity, &card->power,    &card->bootCapacity};
        for (int i = 0; i < kAttributeCount; ++i) {
            const std::string caption(kAttributeCaptions[i]);
            engine::Object* row = Node(stats, caption);
            PlaceTopLeft(row, 0, i * 128.0f, kCardWidth - 36, 120);
            // The rest colour is a gradient under the row's tint, so the game's white tint shows
            // the light grey and a result colour shows through almost unchanged.
            kit::Panel(row, engine::Color::white(), 16);
            kit::Gradient(row, look::StatRow(), look::StatRow());
            auto* button = row->add<engine::Button>();
            auto* field = row->add<CardField>();
            engine::Object* icon = Node(row, "Icon");
            PlaceTopLeft(icon, 20, 24, 72, 72);
            kit::Panel(icon, look::TealSoft(), 18);
            engine::Object* glyph = Node(icon, "Glyph");
            PlaceTopLeft(glyph, 12, 12, 48, 48);
            AddArt(glyph, kAttributeIcons[i]);
            TextNode(row, "Caption", caption, kBody, false, engine::TextAlign::Left,
                     look::InkSecondary(), 114, 0, 330, 120);
            // The rule arrow: down where the lower value wins, up where the higher wins.
            TextNode(row, "Rule", kAttributeIsLower[i] ? "\u2193" : "\u2191", kBody, true,
                     engine::TextAlign::Left, look::RuleArrow(),
                     128 + 21.0f * static_cast<float>(caption.size()), 0, 40, 120);
            // The WON / LOST tag of a picked row, a light pill left of the value.
            engine::Object* tag = Node(row, "Tag");
            PlaceTopLeft(tag, 520, 32, 132, 56);
            kit::Panel(tag, engine::Color{1, 1, 1, 0.25f}, 28);
            engine::Object* tagText = Node(tag, "Label");
            Stretch(tagText);
            AddText(tagText, "", kCaption, true, engine::TextAlign::Center, engine::Color::white());
            tag->set_active(false);
            engine::Object* value =
                TextNode(row, "Value", "", kHeading, true, engine::TextAlign::Right, look::Ink(),
                         500, 0, kCardWidth - 36 - 500 - 32, 120);
            *values[i] = value->get<engine::Text>();
            field->textElement = value->get<engine::Text>();
            card->cardsFields.emplace_back(button);
        }

        // The card back: navy with teal stripes; opacity 1 hides the face.
        engine::Object* cover = Node(view, "Cover");
        Stretch(cover);
        card->cardCover = AddArt(cover, "card-back.png");
        // The opponent's values read as dots until a round reveals them.
        view->add<ValueDots>();
        view->add<DealCover>();
        return view;
    };
}

}  // namespace game
