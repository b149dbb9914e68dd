// The one place that knows every screen container of the menu scene and shows or hides them.
#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class WinLoseDisplay;

class UIManager : public engine::Behaviour {
  public:
    static UIManager* ins;

    // The screens sit below the catalogue and the match, so the scene that builds them gives
    // these two hooks: loading the card catalogue, and whether a match is being played.
    std::function<void()> LoadCatalogue;
    std::function<bool()> IsMatchInPlay;

    engine::Ref<WinLoseDisplay> winLoseDisplay;
    engine::Ref<engine::Button> bottomPanelButton;
    engine::Ref<engine::Button> dashBoardButton;
    engine::ObjectRef bottomPanel;
    engine::ObjectRef allCardsParent;
    engine::ObjectRef bottomPanelMain;
    engine::ObjectRef loadingCanvas;
    engine::ObjectRef gamePlayContainer;
    engine::ObjectRef winLoseContainer;
    engine::ObjectRef mainContainer;
    engine::ObjectRef profileContainer;
    engine::ObjectRef settingsContainer;
    engine::ObjectRef roundPopUP;
    // A small note on the match table while a lost room link is being mended.
    engine::ObjectRef reconnectingNote;
    engine::ObjectRef gameType;
    engine::ObjectRef waitingContainer;
    engine::ObjectRef invitePlayerContainer;
    engine::ObjectRef brandLogoListContainer;
    engine::ObjectRef leagueContainer;
    engine::ObjectRef archiveContainer;
    engine::ObjectRef disclaimerContainer;
    engine::ObjectRef guestLoginCanvas;
    engine::Ref<engine::Text> roundPopUPText;
    engine::Ref<engine::Text> roundPopUPTypeText;
    engine::ObjectRef inviteItemParent;
    // The invitation list's screen, which gives way once an invitation is accepted.
    engine::ObjectRef invitationsContainer;
    engine::Template inviteItemTemplate;
    engine::ObjectRef notificationIcon;
    engine::Ref<engine::Text> notificationIconText;

    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    // Each sets its one container active or inactive and nothing else.
    void ShowHideLoading(bool value) { Set(loadingCanvas, value); }
    void ShowHideGameType(bool value) { Set(gameType, value); }
    void ShowHideGamePlayScreen(bool value) { Set(gamePlayContainer, value); }
    void ShowHideWaiting(bool value) { Set(waitingContainer, value); }
    void ShowHideInvitePlayer(bool value) { Set(invitePlayerContainer, value); }
    void ShowHideBrandList(bool value) { Set(brandLogoListContainer, value); }
    void ShowHideLeague(bool value) { Set(leagueContainer, value); }
    void ShowHideDisclaimer(bool value) { Set(disclaimerContainer, value); }
    void ShowHideArchive(bool value) { Set(archiveContainer, value); }

    // The bottom panel slides up into place, or down out of sight and then hides its overlay.
    void ShowBottomPanel();
    void CloseBottomPanel();
    // Called each time the card catalogue has loaded: shows the disclaimer once per installation.
    void CheckForDisclaimer();

    // Leaving a match: hides the match screens and returns to the dashboard.
    void OnExitGame();

  private:
    static void Set(const engine::ObjectRef& container, bool value) {
        if (container) {
            container->set_active(value);
        }
    }
    engine::Routine ExitRoutine();
};

}  // namespace game
