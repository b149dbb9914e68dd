// The simulated solo match: a seeded generator of its own, the deal, the picks and the clock.
#include "game/core/SoloSimulation.h"

#include <algorithm>
#include <random>

namespace game {

namespace {

// The seconds the card moves of a round take on the table: the loser's card flies off and the
// winner's swings to the bottom; a draw only swings.
double MoveSeconds(RoundResult result, double move) {
    return result == RoundResult::DRAW ? move * 0.5 : move + move * 0.5;
}

}  // namespace

SoloSimulationResult SimulateSoloMatch(const std::vector<CardRecord>& catalogue,
                                       const SoloSimulationOptions& options) {
    SoloSimulationResult result;
    std::mt19937_64 rng(options.seed);
    std::vector<CardRecord> pool = catalogue;
    std::shuffle(pool.begin(), pool.end(), rng);
    const auto n = static_cast<std::size_t>(std::max(options.cardsPerHand, 0));
    if (pool.size() < 2 * n || n == 0) {
        result.end = "cards";
        return result;
    }
    MatchCore core;
    core.Deal({pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(n)},
              {pool.begin() + static_cast<std::ptrdiff_t>(n),
               pool.begin() + static_cast<std::ptrdiff_t>(2 * n)},
              Side::User);
    std::uniform_int_distribution<int> attribute(0, kAttributeCount - 1);
    std::uniform_real_distribution<double> userWait(1.0, 3.0);
    std::uniform_int_distribution<int> computerWait(2, 3);
    double clock = 0;
    while (!core.IsOver()) {
        clock += core.Active() == Side::User ? userWait(rng) : computerWait(rng);
        if (clock >= options.gameTimer) {
            result.end = "time";
            break;
        }
        std::optional<RoundOutcome> outcome = core.Resolve(attribute(rng));
        core.Apply(*outcome);
        clock += options.pauseAfterResult + MoveSeconds(outcome->result, options.cardMoveSeconds);
        result.rounds.push_back({*outcome, core.Count(Side::User), core.Count(Side::Opponent)});
        if (core.IsOver()) {
            result.end = "cards";
        } else if (clock >= options.gameTimer) {
            result.end = "time";
            break;
        }
    }
    result.userResult = core.UserResult();
    result.seconds = std::min(clock, options.gameTimer);
    return result;
}

}  // namespace game
