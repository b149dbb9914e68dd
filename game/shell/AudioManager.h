// The named sound effects and the vibration switch, as far as the match needs them headless.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace game {

// Plays the game's named sounds ("ButtonClick", "CardDistribute", "Win", "Lose", "Invite"). The
// window build plugs its mixer into `output`; headless, every sound is only recorded in `played`,
// which tests read.
class AudioManager : public engine::Behaviour {
  public:
    static AudioManager* Instance;

    bool canVibrate = true;
    std::vector<std::string> played;
    int vibrations = 0;
    std::function<void(std::string_view)> output;
    std::function<void()> vibrate;

    // Plays through the registered instance; without one nothing is played.
    static void PlaySound(std::string_view name);
    static void Vibrate();

    void on_create() override;
    void on_destroy() override;
};

}  // namespace game
