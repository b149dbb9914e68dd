// The on-screen card: picture, logo, name, the six attribute values and their buttons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/core/MatchEnums.h"
#include "game/model/CardData.h"

namespace game {

class CardField;

class CardDataElement : public ExtendedBehavior {
  public:
    // Receives the attribute index of a clicked button while the card is enabled.
    engine::Multicast<int> OnCardClicked;
    bool isActive = false;
    engine::Color winColor{0.180f, 0.722f, 0.447f, 1};   // #2EB872
    engine::Color lostColor{0.898f, 0.282f, 0.302f, 1};  // #E5484D
    engine::Color drawColor{0.949f, 0.663f, 0.231f, 1};  // #F2A93B
    engine::Ref<engine::Image> carImage;
    engine::Ref<engine::Image> logo;
    engine::Ref<engine::Image> cardCover;
    engine::Ref<engine::Text> carName;
    engine::Ref<engine::Text> price;
    engine::Ref<engine::Text> maxRange;
    engine::Ref<engine::Text> chargeTime;
    engine::Ref<engine::Text> batteryCapacity;
    engine::Ref<engine::Text> power;
    engine::Ref<engine::Text> bootCapacity;
    // The six attribute buttons in attribute-index order; each button object is named after
    // the attribute's caption and carries a CardField and an image that marks results.
    std::vector<engine::Ref<engine::Button>> cardsFields;
    engine::Rect rect;
    // The gallery's visible area; none for the card views of a match.
    engine::ObjectRef viewport;
    bool value = true;
    engine::ObjectRef objectToDisable;

    // The card this view shows.
    CardPtr card;

    void on_create() override;
    void on_update() override;

    void InitCardData(const CardPtr& data);
    // Shows the card's logo and car picture as they are now.
    void ShowPictures();
    void EnableCard();
    void DisableCard();
    void SetDefaultColors();
    void SetWinLoseColor(RoundResult result, int index);
    bool is_rectTransformsOverlap(const engine::Object& elem, const engine::Object* viewportObject);

    // The field of an attribute button, its caption, and the shown car name.
    CardField* Field(int index) const;
    std::string FieldCaption(int index) const;
    std::string CarNameText() const;
    // The cover's opacity (1 hides the face).
    engine::Object* Cover() const;

  private:
    std::vector<std::pair<int, engine::CallbackId>> clickHandlers_;
};

}  // namespace game
