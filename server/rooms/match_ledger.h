// What the room and chat services ask of the rest of the server: who a user is in the directory,
// the rules of a match (catalogue, hand sizes, timers) and the record of the matches they
// referee. The server implements it on its store; without one (the services alone, as some
// tests run them) names are taken as the clients give them and no match is refereed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/core/MatchCore.h"

namespace server::rooms {

struct MatchRules {
    std::vector<game::CardRecord> catalogue;  // the active cards
    int classicCards = 0;                     // cards per hand, classic and mini
    int miniCards = 0;
    double gameSeconds = 0;   // the game timer
    double roundSeconds = 0;  // the round timer
};

class MatchLedger {
  public:
    virtual ~MatchLedger() = default;
    // The nick name the room service gives a player and the name the chat service stamps on its
    // messages, both the directory's name of the user; nothing for a user it does not know.
    virtual std::optional<std::string> nickOf(const std::string& userId) = 0;
    virtual std::optional<std::string> nameOf(const std::string& userId) = 0;
    virtual MatchRules rules() = 0;
    // The seed every match is dealt from, when a test fixes one; nothing: a random seed each.
    virtual std::optional<std::int64_t> fixedSeed() { return std::nullopt; }
    // An online match whose two players sat down in their room (nothing counted yet).
    virtual void seated(const std::string& matchId, const std::string& owner,
                        const std::string& guest, std::int64_t seed) = 0;
    // The match was dealt: one start for each player, once; false when it was dealt before.
    virtual bool dealt(const std::string& matchId, int scope, int gameType) = 0;
    // The result the referee decided: winner is a user id, empty for a draw.
    virtual void ended(const std::string& matchId, const std::string& winner, int gameType) = 0;
};

}  // namespace server::rooms
