// The deal of a match: the catalogue shuffled, then each player's hand drawn from it.
#pragma once

#include <cstddef>
#include <vector>

#include "game/core/CardId.h"
#include "game/core/Random.h"

namespace game {

struct DealtHands {
    std::vector<CardId> user;      // bottom to top: the last is the top card
    std::vector<CardId> opponent;  // the same
    // The shuffled catalogue, as positions in the list that was dealt from; the table keeps its
    // catalogue in this order.
    std::vector<std::size_t> order;
};

// Shuffles the cards (ShuffleByKeys), then draws count cards for the user and then count for the
// opponent, each uniformly from what is left. Both hands are empty when count is negative or the
// cards are fewer than two hands; the order is the shuffle's either way.
DealtHands DealHands(const std::vector<CardId>& cards, int count, RandomSource& random);

}  // namespace game
