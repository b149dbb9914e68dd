// The simulated solo match: a seeded generator of its own, the deal, the picks and the clock.
#include "game/core/SoloSimulation.h"

#include <algorithm>

#include "game/core/Deal.h"
#include "game/core/Random.h"

namespace game {

SoloSimulationResult SimulateSoloMatch(const std::vector<CardRecord>& catalogue,
                                       const SoloSimulationOptions& options) {
    SoloSimulationResult result;
    SeededRandom random(options.seed);
    std::vector<CardId> ids;
    ids.reserve(catalogue.size());
    for (const CardRecord& c : catalogue) {
        ids.push_back(c.id);
    }
    const int n = std::max(options.cardsPerHand, 0);
    DealtHands dealt = DealHands(ids, n, random);
    if (n == 0 || dealt.user.empty()) {
        result.end = "cards";
        return result;
    }
    auto records = [&](const std::vector<CardId>& hand) {
        std::vector<CardRecord> out;
        for (CardId id : hand) {
            out.push_back(*std::find_if(catalogue.begin(), catalogue.end(),
                                        [id](const CardRecord& c) { return c.id == id; }));
        }
        return out;
    };
    result.userHand = dealt.user;
    result.opponentHand = dealt.opponent;
    MatchCore core;
    core.Deal(records(dealt.user), records(dealt.opponent), Side::User);
    const MatchTimings& t = options.timings;
    double clock = 0;
    while (!core.IsOver()) {
        clock += core.Active() == Side::User
                     ? kAutoplayWaitMin + (kAutoplayWaitMax - kAutoplayWaitMin) * random.Unit()
                     : random.Range(kComputerThinkMin, kComputerThinkEnd);
        if (clock >= t.gameTimer) {
            result.end = "time";
            break;
        }
        std::optional<RoundOutcome> outcome = core.Resolve(random.Range(0, kAttributeCount));
        core.Apply(*outcome);
        clock += t.pauseAfterResult + RoundMoveSeconds(outcome->result, t.cardMoveAnimationSpeed);
        result.rounds.push_back({*outcome, core.Count(Side::User), core.Count(Side::Opponent)});
        if (core.IsOver()) {
            result.end = "cards";
        } else if (clock >= t.gameTimer) {
            result.end = "time";
            break;
        }
    }
    result.userResult = core.UserResult();
    result.seconds = std::min(clock, static_cast<double>(t.gameTimer));
    return result;
}

}  // namespace game
