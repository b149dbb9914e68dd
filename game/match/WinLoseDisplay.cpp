// Picking the result panel when the result screen is shown.
#include "game/match/WinLoseDisplay.h"
#include "engine/engine.h"

#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"

namespace game {

void WinLoseDisplay::AllPanelsOff() {
    for (const engine::ObjectRef& panel : {winPanel, losePanel, drawPanel, starParticles}) {
        if (panel) {
            panel->set_active(false);
        }
    }
}

void WinLoseDisplay::on_enable() {
    AllPanelsOff();
    switch (gameResult) {
        case 2:
            if (drawPanel) {
                drawPanel->set_active(true);
            }
            break;
        case 1:
            ShowWin();
            break;
        case 0:
            if (losePanel) {
                losePanel->set_active(true);
            }
            break;
        default:
            break;
    }
    GamePlayManager* gm = GamePlayManager::ins;
    if (playAgainBtn) {
        playAgainBtn->object().set_active(gm && !gm->isMultiplayer());
    }
    auto finalText = [](Player* p) {
        return p ? p->playerNameValue + "\n" + std::to_string(p->playerCardLeft) + " cards" : "";
    };
    if (gm && myFinalText) {
        myFinalText->set_text(finalText(gm->myPlayer.get()));
    }
    if (gm && opponentFinalText) {
        opponentFinalText->set_text(finalText(gm->opponentPlayer.get()));
    }
}

void WinLoseDisplay::ShowWin() {
    if (winPanel) {
        winPanel->set_active(true);
    }
    if (starParticles) {
        starParticles->set_active(true);
    }
    GamePlayManager* gm = GamePlayManager::ins;
    if (winText) {
        winText->set_text(gm && gm->isMultiplayer() ? "YOU WIN! \nYour Score : " + gm->GetScore()
                                                    : "YOU WIN!");
    }
}

}  // namespace game
