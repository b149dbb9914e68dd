// Shuffling the catalogue and drawing the two hands.
#include "game/core/Deal.h"

namespace game {

DealtHands DealHands(const std::vector<CardId>& cards, int count, RandomSource& random) {
    DealtHands dealt;
    dealt.order.resize(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        dealt.order[i] = i;
    }
    ShuffleByKeys(dealt.order, random);
    if (count < 0 || static_cast<std::size_t>(count) * 2 > cards.size()) {
        return dealt;
    }
    std::vector<CardId> pool;
    pool.reserve(cards.size());
    for (std::size_t i : dealt.order) {
        pool.push_back(cards[i]);
    }
    auto draw = [&] {
        const auto k = static_cast<std::size_t>(random.Range(0, static_cast<int>(pool.size())));
        const CardId id = pool[k];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
        return id;
    };
    for (int i = 0; i < count; ++i) {
        dealt.user.push_back(draw());
    }
    for (int i = 0; i < count; ++i) {
        dealt.opponent.push_back(draw());
    }
    return dealt;
}

}  // namespace game
