// The tuning values of a match: durations, scores and card counts, with their file settings.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/MatchTimings.h"

namespace game {

class GameSettings {
  public:
    // The one instance of the running scene; the menu scene sets it when it creates its settings.
    static GameSettings* ins;

    float PlayerRoomWaitTime = 60;  // seconds the waiting screen waits for the invited player
    // The timings' defaults are MatchTimings', which the solo simulation plays by too.
    float cardMoveAnimationSpeed = MatchTimings{}.cardMoveAnimationSpeed;  // one card move
    float pauseAfterResult = MatchTimings{}.pauseAfterResult;  // a round's result, then the moves
    float gameTimer = MatchTimings{}.gameTimer;                // a match; the catalogue replaces it
    float roundTimer = MatchTimings{}.roundTimer;              // a pick; the catalogue replaces it
    std::int32_t clasicWinScore = 75;
    std::int32_t miniWinScore = 25;
    std::int32_t classicCardCount = 15;  // cards per player in a CLASSIC match; the catalogue too
    std::int32_t miniCardCount = 5;      // cards per player in a MINI match; the catalogue too

    MatchTimings Timings() const {
        return {gameTimer, roundTimer, pauseAfterResult, cardMoveAnimationSpeed};
    }

    // Reads the [match] table of a settings file over the current values. A missing file or table
    // keeps every value; a key of the wrong type or a negative value is refused with a message in
    // *error, and the values read before it stay. Returns false only on such an error or a file
    // that does not parse.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);

    // The same from the text of a settings file.
    bool LoadFromText(const std::string& text, std::string* error = nullptr);
};

}  // namespace game
