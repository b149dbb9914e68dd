// Screen navigation: the click sound on every button and the exit routine back to the dashboard.
#include "game/shell/UIManager.h"

#include "engine/engine.h"
#include "engine/store.h"
#include "engine/tween.h"
#include "game/model/ServerStatics.h"
#include "game/shell/AudioManager.h"

namespace game {

// Gives other code one access point to the menu's containers and runs the moves that take several
// steps. on_create registers the instance and wires the click sound; on_start then calls the
// catalogue hook, if set, and connects the bottom panel's button. Leaving a match runs as a
// routine because it may have to wait.
UIManager* UIManager::ins = nullptr;

void UIManager::on_create() {
    ins = this;
    // Every button that exists now, active or not, clicks when pressed.
    for (engine::Button* button : engine::find_all_buttons(engine(), true)) {
        // Buttons created after this loop get no sound from it.
        button->on_click.add([] { AudioManager::PlaySound("ButtonClick"); });
    }
}

void UIManager::on_start() {
    engine().set_target_frame_rate(-1);
    if (LoadCatalogue) {
        LoadCatalogue();
    }
    if (engine::Button* b = bottomPanelButton.get()) {
        b->on_click.add([this] { ShowBottomPanel(); });
    }
}

void UIManager::ShowBottomPanel() {
    Set(bottomPanelMain, true);
    if (engine::Object* panel = bottomPanel.get()) {
        engine::tween::anchored_position(panel, {0, 0}, 0.3f);
    }
}

void UIManager::CloseBottomPanel() {
    if (engine::Object* panel = bottomPanel.get()) {
        // The callback holds its own copy of the reference, so it does not depend on this manager
        // when the slide ends.
        engine::ObjectRef overlay = bottomPanelMain;
        engine::tween::anchored_position(panel, {0, -441}, 0.3f).on_complete([overlay] {
            Set(overlay, false);
        });
    }
}

void UIManager::CheckForDisclaimer() {
    if (engine::store().has_key(ServerStatics::DISCLAIMER)) {
        return;
    }
    // The flag is stored before the container is shown, so later calls return early however the
    // disclaimer is dismissed.
    engine::store().set_int(ServerStatics::DISCLAIMER, 1);
    Set(disclaimerContainer, true);
}

void UIManager::on_destroy() {
    if (ins == this) {
        ins = nullptr;
    }
}

void UIManager::OnExitGame() {
    start_routine(ExitRoutine());
}

engine::Routine UIManager::ExitRoutine() {
    for (const engine::ObjectRef& c :
         {gamePlayContainer, winLoseContainer, gameType, waitingContainer, mainContainer,
          invitePlayerContainer, leagueContainer}) {
        Set(c, false);
    }
    // An unset hook counts as no match, which leads straight to the main container.
    if (IsMatchInPlay && IsMatchInPlay()) {
        ShowHideLoading(true);
        co_await engine::WaitSeconds(1);
        // With the hook set, this routine neither shows the main container nor hides the loading
        // canvas; both are left to what the hook starts.
        if (LoadCatalogue) {
            LoadCatalogue();
        } else {
            Set(mainContainer, true);
            ShowHideLoading(false);
        }
    } else {
        Set(mainContainer, true);
    }
    if (dashBoardButton) {
        // Acts as a press of the dashboard button, running its handlers on either path.
        dashBoardButton->on_click.invoke();
    }
}

}  // namespace game
