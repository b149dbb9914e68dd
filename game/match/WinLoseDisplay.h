// The result screen: the win, loss or draw panel, the win text and the play-again button.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/ui.h"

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
    // The final counts beside the panels: each side's name and count.
    engine::Ref<engine::Text> myFinalText;
    engine::Ref<engine::Text> opponentFinalText;

    void on_enable() override;
    void on_disable() override { AllPanelsOff(); }

  private:
    void AllPanelsOff();
    void ShowWin();
};

}  // namespace game
