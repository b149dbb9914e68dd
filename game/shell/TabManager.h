// The menu's tab bar: switches the tab panels and the tab buttons' pictures.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

// The four lists run in parallel: entry i of each belongs to tab i. A tab button's picture may
// be none; then its colour marks the selection instead (the tint colours below).
class TabManager : public engine::Behaviour {
  public:
    std::int32_t previousIndex = 0;
    std::vector<engine::ObjectRef> tabPanels;
    std::vector<engine::Ref<engine::Image>> buttonContainer;
    std::vector<engine::PictureRef> buttonOriginalSprites;
    std::vector<engine::PictureRef> buttonOverlaySprites;
    // The look of a tab button without pictures: its image colour and its label colour.
    engine::Color selectedColor = engine::Color::white();
    engine::Color normalColor = engine::Color::white();
    std::vector<engine::Ref<engine::Text>> buttonLabels;
    std::vector<engine::Ref<engine::Graphic>> buttonIcons;
    engine::Color selectedLabelColor = engine::Color::white();
    engine::Color normalLabelColor = engine::Color::white();

    void on_create() override;
    void OnClickTabButton(std::int32_t index);

  private:
    void Mark(std::int32_t index, bool selected);
};

}  // namespace game
