// The waiting screen: counts down the invitation's validity while the inviting device sits alone.
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class WaitingPlayer : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> timerText;
    bool isWaiting = false;
    float timeout = 0;

    void on_enable() override { StartTimer(); }
    void on_disable() override { isWaiting = false; }
    void on_update() override;
    void on_destroy() override;

    void StartTimer();
    void StopTimer() { isWaiting = false; }
    // Bound to the screen's back button.
    void OnBacButtonClicked();

    // A time span as "mm:ss": whole minutes and seconds, two digits each, no sign.
    static std::string FormatSpan(float seconds);

  private:
    void TimeOut();
    void OnHomeButtonClicked();
    engine::CallbackId homeSub_ = 0;
};

}  // namespace game
