// The timings of a match, from one place: the table plays by them and the solo simulation counts
// its clock by them, so that both see the same match in the same seconds.
#pragma once

#include "game/core/MatchEnums.h"

namespace game {

// Seconds. The defaults are the settings' defaults; the catalogue replaces the two timers and a
// settings file may replace any of them.
struct MatchTimings {
    float gameTimer = 30;                 // a whole match
    float roundTimer = 10;                // one pick
    float pauseAfterResult = 2;           // between a round's result and its card moves
    float cardMoveAnimationSpeed = 0.5f;  // one card move
};

// The computer thinks a whole number of seconds, at least 2 and below 4, before its pick.
inline constexpr int kComputerThinkMin = 2;
inline constexpr int kComputerThinkEnd = 4;
// The autoplayed user picks between 1 and 3 seconds into its turn.
inline constexpr double kAutoplayWaitMin = 1;
inline constexpr double kAutoplayWaitMax = 3;

// The seconds a round's card moves take on the table, from the end of the pause to the next turn:
// after a win or a loss the loser's card flies off (one move) and the winner's own card swings to
// the bottom (half a move); after a draw both only swing.
constexpr double RoundMoveSeconds(RoundResult result, double cardMove) {
    return result == RoundResult::DRAW ? cardMove * 0.5 : cardMove + cardMove * 0.5;
}

}  // namespace game
