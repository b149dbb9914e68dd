// Picking the result panel when the result screen is shown.
#include "game/match/WinLoseDisplay.h"
#include "engine/engine.h"

#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"

namespace game {

// Each time the result screen is enabled, the panels are cleared, those matching gameResult are
// shown, and the counts, colours and share bar are filled from the two players. gameResult must be
// set before enabling, because a later change redraws nothing. Each scene reference is tested
// before use, so a scene may leave some out.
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
        // Hidden in an online match, and also when there is no GamePlayManager.
        playAgainBtn->object().set_active(gm && !gm->isMultiplayer());
    }
    // With a separate name label the text is the bare count, such as "7"; without one it is the
    // name, a line break and "7 cards". A missing player gives an empty text.
    auto finalText = [](Player* p, bool countOnly) {
        if (!p)
            return std::string();
        const std::string count = std::to_string(p->playerCardLeft);
        return countOnly ? count : p->playerNameValue + "\n" + count + " cards";
    };
    if (gm && myFinalText) {
        myFinalText->set_text(finalText(gm->myPlayer.get(), static_cast<bool>(myNameText)));
    }
    if (gm && opponentFinalText) {
        opponentFinalText->set_text(
            finalText(gm->opponentPlayer.get(), static_cast<bool>(opponentNameText)));
    }
    // The winner's count stands out in the win colour; a draw leaves both as they are.
    if (myFinalText) {
        myFinalText->color = gameResult == 1 ? winnerColor : finalTextColor;
    }
    if (opponentFinalText) {
        opponentFinalText->color = gameResult == 0 ? winnerColor : opponentFinalTextColor;
    }
    if (gm && shareBar && gm->myPlayer && gm->opponentPlayer) {
        int mine = gm->myPlayer->playerCardLeft, theirs = gm->opponentPlayer->playerCardLeft;
        // The casts come before the division: 6 cards against 9 fill 0.4, where integer division
        // would give 0. With no cards left on either side the bar rests at half.
        shareBar->fill_amount =
            mine + theirs > 0 ? static_cast<float>(mine) / static_cast<float>(mine + theirs) : 0.5f;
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
        if (winTextShadow) {
            winTextShadow->set_text(winText->text());
        }
    }
}

}  // namespace game
