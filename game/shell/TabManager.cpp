// Tab switching: only a change of tab touches the panels; every click hides the game-type choice
// and the brand list.
#include "game/shell/TabManager.h"

#include "game/shell/UIManager.h"

namespace game {

// Keeps one tab current by switching its panel and restyling its button. A click on another tab
// hides the old panel and unmarks its button before previousIndex moves on, then does the reverse
// for the new one. The call made here finds index 0 already current, so it touches no panel or
// button: the first tab has to be shown and marked beforehand.
void TabManager::on_create() {
    previousIndex = 0;
    OnClickTabButton(0);
}

void TabManager::Mark(std::int32_t i, bool selected) {
    // A negative index would turn into a huge one in the cast below.
    if (i < 0)
        return;
    auto n = static_cast<std::size_t>(i);
    if (n < buttonContainer.size()) {
        if (engine::Image* img = buttonContainer[n].get()) {
            const auto& pics = selected ? buttonOverlaySprites : buttonOriginalSprites;
            // Picture and tint are alternatives, chosen per tab and state: a missing list entry or
            // an empty picture falls back to the colour.
            if (n < pics.size() && pics[n])
                img->picture = pics[n];
            else
                img->color = selected ? selectedColor : normalColor;
        }
    }
    const engine::Color ink = selected ? selectedLabelColor : normalLabelColor;
    if (n < buttonLabels.size())
        if (engine::Text* t = buttonLabels[n].get()) {
            t->color = ink;
            t->bold = selected;
        }
    if (n < buttonIcons.size())
        if (engine::Graphic* g = buttonIcons[n].get())
            g->color = ink;
}

void TabManager::OnClickTabButton(std::int32_t index) {
    if (index != previousIndex) {
        auto prev = static_cast<std::size_t>(previousIndex);
        if (previousIndex >= 0 && prev < tabPanels.size())
            if (engine::Object* p = tabPanels[prev].get())
                p->set_active(false);
        Mark(previousIndex, false);
        previousIndex = index;
        auto next = static_cast<std::size_t>(index);
        if (index >= 0 && next < tabPanels.size())
            if (engine::Object* p = tabPanels[next].get())
                p->set_active(true);
        Mark(index, true);
    }
    // Runs for a click on the current tab too; the pointer is null while no UIManager is
    // registered.
    if (UIManager* ui = UIManager::ins) {
        ui->ShowHideGameType(false);
        ui->ShowHideBrandList(false);
    }
}

}  // namespace game
