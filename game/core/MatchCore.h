// The rules of one match with nothing of the table in it: two hands of card records, whose turn it
// is, the round resolved on the numbers, the moves a round implies and the end of a match.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/core/CardId.h"
#include "game/core/CardRules.h"
#include "game/core/MatchEnums.h"

namespace game {

// One card as the rules see it: its identifier and its six values in attribute-index order.
struct CardRecord {
    CardId id;
    std::array<float, kAttributeCount> values{};
};

// The two sides of a table; the user is always this device's player.
enum class Side : std::int32_t { User = 0, Opponent = 1 };

constexpr Side Other(Side side) {
    return side == Side::User ? Side::Opponent : Side::User;
}

// What one round decided, before any card moved.
struct RoundOutcome {
    Side active = Side::User;
    std::optional<int> attribute;            // none for a round that ran out of time
    RoundResult result = RoundResult::DRAW;  // from the active side
    CardId activeCard;
    CardId otherCard;
    std::optional<float> activeValue;
    std::optional<float> otherValue;
};

class MatchCore {
  public:
    // Starts a match: each hand from bottom to top (the last record is the top card).
    void Deal(std::vector<CardRecord> user, std::vector<CardRecord> opponent, Side first);
    void Clear();

    const std::vector<CardRecord>& Hand(Side side) const { return hands_[Index(side)]; }
    int Count(Side side) const { return static_cast<int>(Hand(side).size()); }
    const CardRecord* Top(Side side) const;
    Side Active() const { return active_; }
    void SetActive(Side side) { active_ = side; }

    // The active side's pick of an attribute, compared under that attribute's rule; none when the
    // index is outside 0 to 5 or a hand is empty.
    std::optional<RoundOutcome> Resolve(int attribute) const;
    // A round whose time ran out: a draw with no attribute.
    std::optional<RoundOutcome> Timeout() const;

    // Moves the cards as the outcome says. A win takes the loser's top card to the bottom of the
    // winner's hand and then the winner's own top card below it; a draw sends each top card to
    // the bottom of its own hand. The turn stays with a winner and passes otherwise.
    void Apply(const RoundOutcome& outcome);

    // A match is over when a hand is empty.
    bool IsOver() const { return Count(Side::User) == 0 || Count(Side::Opponent) == 0; }
    // The user's result by the counts: more cards wins.
    RoundResult UserResult() const;

  private:
    static std::size_t Index(Side side) { return side == Side::User ? 0 : 1; }
    std::vector<CardRecord>& HandOf(Side side) { return hands_[Index(side)]; }

    std::array<std::vector<CardRecord>, 2> hands_;
    Side active_ = Side::User;
};

}  // namespace game
