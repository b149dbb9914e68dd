// The result screen: the win, loss or draw panel, the win text and the play-again button.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/shell/Palette.h"

namespace game {

class WinLoseDisplay : public engine::Behaviour {
  public:
    // 0 the user lost, 1 the user won, 2 a draw (not the RoundResult numbering).
    std::int32_t gameResult = 0;
    engine::ObjectRef winPanel;
    engine::ObjectRef losePanel;
    engine::ObjectRef drawPanel;
    engine::ObjectRef starParticles;  // may be absent
    engine::Ref<engine::Button> playAgainBtn;
    engine::Ref<engine::Text> winText;
    // The headline's darker copy drawn just below it; it follows the headline's text.
    engine::Ref<engine::Text> winTextShadow;
    // The final counts beside the panels: each side's name and count.
    engine::Ref<engine::Text> myFinalText;
    engine::Ref<engine::Text> opponentFinalText;
    // With these the names stand apart and the final texts hold the counts alone (may be absent).
    engine::Ref<engine::Text> myNameText;
    engine::Ref<engine::Text> opponentNameText;
    // The user's share of all the cards left, as a horizontal fill (may be absent).
    engine::Ref<engine::Image> shareBar;
    engine::Color finalTextColor = engine::Color::white();
    engine::Color opponentFinalTextColor = look::TextSecondary();
    engine::Color winnerColor = look::WinGreen();

    void on_enable() override;
    void on_disable() override { AllPanelsOff(); }

  private:
    void AllPanelsOff();
    void ShowWin();
};

}  // namespace game
