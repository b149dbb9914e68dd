// The seeded deal and the replay of a solo match.
#include "game/core/SeededMatch.h"

#include <algorithm>
#include <map>

#include "game/core/Deal.h"

namespace game {

std::array<std::vector<std::int32_t>, 2> DealFromSeed(std::vector<std::int32_t> ids, int count,
                                                      RandomSource& random) {
    std::array<std::vector<std::int32_t>, 2> hands;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (count < 1) {
        return hands;
    }
    const DealtHands dealt = DealHands(ToCardIds({ids.begin(), ids.end()}), count, random);
    for (CardId id : dealt.user) {
        hands[0].push_back(id.value);
    }
    for (CardId id : dealt.opponent) {
        hands[1].push_back(id.value);
    }
    return hands;
}

SoloReplay ReplaySoloMatch(const std::vector<CardRecord>& catalogue, int count, std::uint64_t seed,
                           const std::vector<int>& picks) {
    SoloReplay replay;
    std::map<std::int32_t, CardRecord> byId;
    std::vector<std::int32_t> ids;
    for (const CardRecord& card : catalogue) {
        if (byId.emplace(card.id.value, card).second) {
            ids.push_back(card.id.value);
        }
    }
    SeededRandom random(seed);
    const auto hands = DealFromSeed(ids, count, random);
    if (hands[0].empty()) {
        return replay;
    }
    auto records = [&](const std::vector<std::int32_t>& hand) {
        std::vector<CardRecord> out;
        for (std::int32_t id : hand) {
            out.push_back(byId.at(id));
        }
        return out;
    };
    MatchCore core;
    core.Deal(records(hands[0]), records(hands[1]), Side::User);
    for (int pick : picks) {
        if (core.IsOver()) {
            return replay;  // a round after the end
        }
        std::optional<RoundOutcome> outcome;
        if (core.Active() == Side::Opponent) {
            if (pick != ComputerPick(random)) {
                return replay;
            }
            outcome = core.Resolve(pick);
        } else {
            outcome = pick == -1 ? core.Timeout() : core.Resolve(pick);
        }
        if (!outcome) {
            return replay;
        }
        core.Apply(*outcome);
        ++replay.rounds;
    }
    replay.valid = true;
    replay.endedByCards = core.IsOver();
    replay.userResult = core.UserResult();
    return replay;
}

}  // namespace game
