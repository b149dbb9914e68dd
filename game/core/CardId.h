// The identifier of a card in the catalogue, as a type of its own: a list of card identifiers
// cannot be handed where a count, an index or an attribute is wanted, nor the other way round.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace game {

struct CardId {
    std::int32_t value = 0;

    constexpr CardId() = default;
    constexpr explicit CardId(std::int32_t v) : value(v) {}
    friend constexpr auto operator<=>(CardId, CardId) = default;
};

// The wire and the catalogue carry plain numbers; these convert at that edge.
inline std::vector<CardId> ToCardIds(const std::vector<int>& numbers) {
    std::vector<CardId> ids;
    ids.reserve(numbers.size());
    for (int n : numbers) {
        ids.emplace_back(n);
    }
    return ids;
}

inline std::vector<int> ToNumbers(const std::vector<CardId>& ids) {
    std::vector<int> numbers;
    numbers.reserve(ids.size());
    for (CardId id : ids) {
        numbers.push_back(id.value);
    }
    return numbers;
}

}  // namespace game
