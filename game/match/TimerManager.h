// The game timer and the round timer of a match: countdowns, their texts and their expiry events.
#pragma once

#include <map>
#include <string>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/model/MatchSeams.h"
#include "game/shell/Palette.h"

namespace game {

class TimerManager : public engine::Behaviour {
  public:
    static TimerManager* ins;
    // Raised when the round timer and when the game timer reach zero.
    static engine::Multicast<> OnTimeFinished;
    static engine::Multicast<> OnGameTimeFinished;

    // The keys of the room properties that share the timers online.
    static constexpr const char* GameTimeToStartProp = "gst";
    static constexpr const char* GameTimerComand = "GameComand";
    static constexpr const char* TimeToStartProp = "st";
    static constexpr const char* TimerComand = "Comand";

    engine::Ref<engine::Image> timerTopStatic;
    engine::Ref<engine::Image> timerTop;
    // The ring's tint: teal while the round runs, the loss red in its last seconds.
    engine::Color ringColor = look::Teal();
    engine::Color ringLastSecondsColor = look::LossRed();
    engine::Ref<engine::Text> gameTimerText;
    engine::Ref<engine::Text> timerText;
    // Solo: the time left. Online: the instant on the shared clock at which the timer ends.
    double gameTimeToStart = 0;
    double timeToStart = 0;
    bool isGameStartTimer = false;
    bool isStartTimer = false;

    void on_create() override;
    void on_destroy() override;
    void on_update() override;

    void StartGameTimer();
    void StopGameTimer();
    void StartTimer();
    void StopTimer();
    void ResetTimer();
    void ResetGameTimer();
    // The room service's notification of changed room properties (only the changed keys).
    void OnRoomPropertiesUpdate(const std::map<std::string, MatchRoom::PropertyValue>& changed);

    // "m:ss": the minutes with as many digits as they need, the seconds with two.
    static std::string GetTimeFormat(float seconds);

  private:
    void UpdateGameUI(double remaining);
    void UpdateRoundUI(double remaining);
    bool Online() const;
    float GameDuration() const;
    float RoundDuration() const;
};

}  // namespace game
