// The seeded deal and the replay of a solo match.
#include "game/core/SeededMatch.h"

#include <algorithm>
#include <map>

namespace game {

int SeededDraws::Below(int n) {
    if (n < 1) {
        return 0;
    }
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    // The largest multiple of range that fits, so that every remainder is equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x = rng_();
    while (x >= limit) {
        x = rng_();
    }
    return static_cast<int>(x % range);
}

std::array<std::vector<std::int32_t>, 2> DealFromSeed(std::vector<std::int32_t> ids, int count,
                                                      SeededDraws& draws) {
    std::array<std::vector<std::int32_t>, 2> hands;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (count < 1 || ids.size() < 2 * static_cast<std::size_t>(count)) {
        return hands;
    }
    for (std::size_t i = ids.size() - 1; i > 0; --i) {
        std::swap(ids[i], ids[static_cast<std::size_t>(draws.Below(static_cast<int>(i + 1)))]);
    }
    const auto n = static_cast<std::ptrdiff_t>(count);
    hands[0].assign(ids.begin(), ids.begin() + n);
    hands[1].assign(ids.begin() + n, ids.begin() + 2 * n);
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
    SeededDraws draws(seed);
    const auto hands = DealFromSeed(ids, count, draws);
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
            if (pick != ComputerPick(draws)) {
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
