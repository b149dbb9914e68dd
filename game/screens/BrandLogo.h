// BrandLogo: one logo button of the brand grid, which hands its brand's title on when pressed.
#pragma once

#include <string>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/screens/StandingsRecords.h"

namespace game {

class BrandLogo : public engine::Behaviour {
  public:
    // Told the brand's title when the logo is pressed.
    engine::Multicast<std::string> OnLogoClicked;
    BrandListData data;
    engine::Ref<engine::Image> logoContainer;
    engine::Ref<engine::Button> button;
    // The title, shown in place of a logo the brand does not have (or that failed to arrive).
    engine::Ref<engine::Text> titleText;
    // The brand's name under the logo (may be absent).
    engine::Ref<engine::Text> caption;

    // Keeps the brand, listens to the button and shows the title where there is no logo.
    void SetData(const BrandListData& brand);
    // Shows the downloaded picture; the placeholder of a failed download shows the title.
    void SetImage(const engine::PictureRef& picture);

    void on_destroy() override;

  private:
    void ShowTitle();
    void Pressed();
};

}  // namespace game
