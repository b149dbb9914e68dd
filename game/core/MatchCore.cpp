// The rules of a match on card records.
#include "game/core/MatchCore.h"

namespace game {

// Holds two hands and the turn, and plays rounds on them in two steps. Resolve or Timeout
// describes the round without changing anything; Apply then moves the cards and sets the next
// turn. Apply must run once per outcome and before the next Resolve, because it works on whatever
// cards are on top at that moment. The back of each vector is the top card and the front is the
// bottom.
void MatchCore::Deal(std::vector<CardRecord> user, std::vector<CardRecord> opponent, Side first) {
    hands_[0] = std::move(user);
    hands_[1] = std::move(opponent);
    active_ = first;
}

void MatchCore::Clear() {
    hands_[0].clear();
    hands_[1].clear();
    active_ = Side::User;
}

const CardRecord* MatchCore::Top(Side side) const {
    const std::vector<CardRecord>& hand = Hand(side);
    return hand.empty() ? nullptr : &hand.back();
}

std::optional<RoundOutcome> MatchCore::Resolve(int attribute) const {
    const CardRecord* mine = Top(active_);
    const CardRecord* theirs = Top(Other(active_));
    // The range test must come before the index is used on the value arrays. An empty hand shows
    // up as a null top card.
    if (attribute < 0 || attribute >= kAttributeCount || !mine || !theirs) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(attribute);
    RoundOutcome out;
    out.active = active_;
    out.attribute = attribute;
    out.activeCard = mine->id;
    out.otherCard = theirs->id;
    out.activeValue = mine->values[i];
    out.otherValue = theirs->values[i];
    out.result = CompareValues(mine->values[i], theirs->values[i], kAttributeIsLower[i]);
    return out;
}

std::optional<RoundOutcome> MatchCore::Timeout() const {
    const CardRecord* mine = Top(active_);
    const CardRecord* theirs = Top(Other(active_));
    if (!mine || !theirs) {
        return std::nullopt;
    }
    RoundOutcome out;
    out.active = active_;
    out.activeCard = mine->id;
    out.otherCard = theirs->id;
    // The attribute and both values stay unset. As a draw, Apply will turn both top cards under
    // and pass the turn.
    out.result = RoundResult::DRAW;
    return out;
}

void MatchCore::Apply(const RoundOutcome& outcome) {
    auto toBottom = [](std::vector<CardRecord>& hand) {
        if (!hand.empty()) {
            // The card is copied first because pop_back destroys the original.
            CardRecord top = hand.back();
            hand.pop_back();
            hand.insert(hand.begin(), top);
        }
    };
    if (outcome.result == RoundResult::DRAW) {
        toBottom(HandOf(outcome.active));
        toBottom(HandOf(Other(outcome.active)));
        active_ = Other(outcome.active);
        return;
    }
    const Side winner = outcome.result == RoundResult::WIN ? outcome.active : Other(outcome.active);
    std::vector<CardRecord>& loserHand = HandOf(Other(winner));
    std::vector<CardRecord>& winnerHand = HandOf(winner);
    if (!loserHand.empty()) {
        CardRecord taken = loserHand.back();
        loserHand.pop_back();
        winnerHand.insert(winnerHand.begin(), taken);
    }
    // The order matters. With hands 1,2 and 3,4 from bottom to top and the first side winning,
    // card 4 goes under to give 4,1,2, then card 2 follows to give 2,4,1, so card 1 is played
    // next.
    toBottom(winnerHand);
    active_ = winner;
}

RoundResult MatchCore::UserResult() const {
    const int mine = Count(Side::User);
    const int theirs = Count(Side::Opponent);
    if (mine == theirs) {
        return RoundResult::DRAW;
    }
    return mine > theirs ? RoundResult::WIN : RoundResult::LOSS;
}

}  // namespace game
