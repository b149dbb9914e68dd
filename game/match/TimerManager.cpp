// The two countdowns of a match, counted by frame time solo and on the shared clock online.
#include "game/match/TimerManager.h"

#include <cmath>

#include "engine/engine.h"
#include "game/match/GamePlayManager.h"
#include "game/model/GameSettings.h"

namespace game {

// Runs two countdowns, one for the game and one for the round, and raises an event as each runs
// out. The start methods store an end value and a running flag, on_update works out what remains,
// and UpdateGameUI and UpdateRoundUI draw it and detect expiry. Online, starts and stops are also
// published as room properties, and OnRoomPropertiesUpdate writes received changes into the same
// fields, so each table counts against the shared clock by itself.
TimerManager* TimerManager::ins = nullptr;
engine::Multicast<> TimerManager::OnTimeFinished;
engine::Multicast<> TimerManager::OnGameTimeFinished;

void TimerManager::on_create() {
    // The first instance stays; a later one destroys itself without taking over ins.
    if (ins != nullptr && ins != this) {
        object().destroy();
        return;
    }
    ins = this;
}

void TimerManager::on_destroy() {
    // The check matters for such a duplicate: its destruction must not clear the pointer to the
    // instance in use.
    if (ins == this) {
        ins = nullptr;
    }
}

// True only when a room object exists, so callers may use MatchSeams::room without another null
// check. It does not say that the room has been joined; the stop methods ask InRoom for that.
bool TimerManager::Online() const {
    return GamePlayManager::ins && GamePlayManager::ins->isMultiplayer() && MatchSeams::room;
}

float TimerManager::GameDuration() const {
    return GameSettings::ins ? GameSettings::ins->gameTimer : 30;
}

float TimerManager::RoundDuration() const {
    return GameSettings::ins ? GameSettings::ins->roundTimer : 10;
}

std::string TimerManager::GetTimeFormat(float t) {
    // Whole numbers formatted by hand: this runs twice a frame for every frame of a match.
    double m = std::floor(t / 60.0);
    // For t = 75.5, m is 1 and the seconds are floor(15.5) = 15, giving "1:15"; t = 5 gives
    // "0:05".
    long long minutes = static_cast<long long>(m);
    int seconds = static_cast<int>(std::floor(t - 60.0 * m));
    std::string text = std::to_string(minutes);
    text += ':';
    text += static_cast<char>('0' + seconds / 10);
    text += static_cast<char>('0' + seconds % 10);
    return text;
}

void TimerManager::StartGameTimer() {
    // The reset zeroes gameTimeToStart, so it has to come before the new end value is stored.
    ResetGameTimer();
    isGameStartTimer = true;
    if (Online()) {
        gameTimeToStart = MatchSeams::room->SharedTime() + GameDuration();
        MatchSeams::room->SetRoomProperties(
            {{GameTimeToStartProp, gameTimeToStart}, {GameTimerComand, true}});
    } else {
        // The frame that called this is counted off at the next update, so the full duration
        // is left after it.
        gameTimeToStart = engine().delta_time() + GameDuration();
    }
    // A new game timer also starts the round timer, so a caller needs no separate StartTimer.
    StartTimer();
}

void TimerManager::StartTimer() {
    ResetTimer();
    isStartTimer = true;
    if (Online()) {
        timeToStart = MatchSeams::room->SharedTime() + RoundDuration();
        MatchSeams::room->SetRoomProperties({{TimeToStartProp, timeToStart}, {TimerComand, true}});
    } else {
        timeToStart = engine().delta_time() + RoundDuration();
    }
}

void TimerManager::StopGameTimer() {
    isGameStartTimer = false;
    if (Online() && MatchSeams::room->InRoom()) {
        MatchSeams::room->SetRoomProperties({{GameTimerComand, false}});
    }
}

void TimerManager::StopTimer() {
    isStartTimer = false;
    if (Online() && MatchSeams::room->InRoom()) {
        MatchSeams::room->SetRoomProperties({{TimerComand, false}});
    }
}

void TimerManager::ResetTimer() {
    timeToStart = 0;
    if (timerText) {
        timerText->set_text("00:00");
    }
    if (timerTop) {
        timerTop->fill_amount = 1;
    }
    // Redraws through the same path as a running timer, which treats zero as expiry, so
    // RoundDuration has to be above zero for a reset to raise no event.
    UpdateRoundUI(RoundDuration());
}

void TimerManager::ResetGameTimer() {
    gameTimeToStart = 0;
    UpdateGameUI(GameDuration());
}

// A key that is absent, or holds another type than expected, leaves its field as it was. An
// instant has to arrive as a double; an integer value would be ignored.
void TimerManager::OnRoomPropertiesUpdate(
    const std::map<std::string, MatchRoom::PropertyValue>& changed) {
    auto flag = [&](const char* key, bool& out) {
        auto it = changed.find(key);
        if (it != changed.end() && std::holds_alternative<bool>(it->second)) {
            out = std::get<bool>(it->second);
        }
    };
    auto instant = [&](const char* key, double& out) {
        auto it = changed.find(key);
        if (it != changed.end() && std::holds_alternative<double>(it->second)) {
            out = std::get<double>(it->second);
        }
    };
    flag(GameTimerComand, isGameStartTimer);
    instant(GameTimeToStartProp, gameTimeToStart);
    flag(TimerComand, isStartTimer);
    instant(TimeToStartProp, timeToStart);
}

void TimerManager::on_update() {
    const double dt = engine().delta_time();
    const bool online = Online();
    if (isGameStartTimer) {
        double remaining;
        if (online) {
            // Subtracts in double and narrows only the small remainder to float later, so a large
            // shared clock value costs no precision.
            remaining = gameTimeToStart - MatchSeams::room->SharedTime();
        } else {
            gameTimeToStart -= dt;
            remaining = gameTimeToStart;
        }
        UpdateGameUI(remaining);
    }
    // Read afresh: the game timer's expiry above stops the round timer in the same frame.
    if (isStartTimer) {
        double remaining;
        if (online) {
            remaining = timeToStart - MatchSeams::room->SharedTime();
        } else {
            timeToStart -= dt;
            remaining = timeToStart;
        }
        UpdateRoundUI(remaining);
    }
}

void TimerManager::UpdateGameUI(double remaining) {
    float t = static_cast<float>(remaining);
    if (t <= 0) {
        // Online each table reaches the shared end on its own: stopping the room's timers here
        // would stop them on the other table before it got there, and its match would never end.
        isStartTimer = false;
        // Both flags are cleared before the event is raised, so the expiry is reported once, and a
        // handler that starts a new match keeps the flags it sets.
        isGameStartTimer = false;
        OnGameTimeFinished.invoke();
        t = 0;
    }
    if (gameTimerText) {
        gameTimerText->set_text("Game " + GetTimeFormat(t) + " remaining");
    }
}

void TimerManager::UpdateRoundUI(double remaining) {
    float t = static_cast<float>(remaining);
    float duration = RoundDuration();
    if (timerTop) {
        timerTop->fill_amount = duration > 0 ? t / duration : 0;
    }
    double s = std::floor(t - 60.0 * std::floor(t / 60.0));
    if (timerTopStatic) {
        // Compares whole seconds: 5.0 still gives white, 4.9 has s = 4 and turns red.
        timerTopStatic->color = s < 5 ? engine::Color{1, 0, 0, 1} : engine::Color{1, 1, 1, 1};
    }
    if (timerTop) {
        timerTop->color = s < 5 ? ringLastSecondsColor : ringColor;
    }
    if (t <= 0) {
        if (timerTop) {
            timerTop->fill_amount = 0;
        }
        // Cleared before the event, because a handler may call StartTimer for the next round;
        // clearing it afterwards would stop that new countdown.
        isStartTimer = false;
        OnTimeFinished.invoke();
        t = 0;
    }
    if (timerText) {
        timerText->set_text(GetTimeFormat(t));
    }
}

}  // namespace game
