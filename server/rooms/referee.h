// The referee of one online match: it follows the two devices' match messages on the same rules
// the clients play by, relays only what the rules allow from the device whose turn it is, owns
// the room properties the tables read, decides the end and records the result. Called under the
// room's mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/core/MatchCore.h"
#include "net/clock.h"
#include "net/value.h"
#include "server/rooms/match_ledger.h"

namespace server::rooms {

class Referee {
  public:
    // The room properties only the server writes.
    static constexpr const char* kSeed = "seed";
    // The end on time: the counts of the device whose turn it is, its own and its opponent's.
    static constexpr const char* kMatchEndUser = "MatchEndUser";
    static constexpr const char* kMatchEndOpponent = "MatchEndOpponent";
    static constexpr const char* kMatchBroken = "MatchBroken";
    static constexpr const char* kRoundEnd = "st";
    static constexpr const char* kGameEnd = "gst";
    // How early a device's claim that time is up may come, for the clocks' estimates of the
    // server's clock; and how long after the game time the server waits for the device whose
    // turn it is before it ends the match itself.
    static constexpr double kClockSlack = 0.5;
    static constexpr double kEndGrace = 3;
    // The most the card moves and the pause of a round may take before the next turn starts.
    static constexpr double kRoundGap = 6;

    Referee(std::shared_ptr<MatchLedger> ledger, std::shared_ptr<const net::Clock> clock)
        : ledger_(std::move(ledger)), clock_(std::move(clock)) {}

    // What the room service does with a device's message.
    struct Verdict {
        bool relay = false;
        std::optional<net::Args> args;  // relay these in place of the device's own
        net::Props publish;             // room properties the server sets and broadcasts
        bool forfeit = false;           // the sender loses the match and leaves the room
        std::string why;                // for the log and the forfeiter's ERROR
    };

    // The owner and the guest sit down: the match gets its id and seed, published as "seed".
    net::Props seated(std::int32_t ownerActor, const std::string& owner,
                      const std::string& ownerNick, std::int32_t guestActor,
                      const std::string& guest, const std::string& guestNick);
    bool isSeated() const { return phase_ != Phase::Waiting; }

    Verdict onRpc(std::int32_t from, const std::string& method, const net::Args& args);
    // The changes a device asked for, as the server applies them: its own keys rewritten or left
    // out; v.publish gets what the server adds.
    net::Props onProps(std::int32_t from, const net::Props& changes, Verdict& v);
    // Time passes: the server ends a match whose time is up when the device whose turn it is
    // does not.
    Verdict onTick();
    // A player left: during play the other wins.
    void onLeave(std::int32_t actor);

  private:
    enum class Phase { Waiting, Seated, Dealt, Play, Over };
    game::Side sideOf(std::int32_t actor) const {
        return actor == ownerActor_ ? game::Side::User : game::Side::Opponent;
    }
    bool isPlayer(std::int32_t actor) const { return actor == ownerActor_ || actor == guestActor_; }
    bool isActive(std::int32_t actor) const {
        return isPlayer(actor) && sideOf(actor) == core_.Active();
    }
    double now() const { return clock_->now(); }
    Verdict forfeit(std::int32_t actor, std::string why);
    Verdict dealt(std::int32_t from, const net::Args& args);
    Verdict process(std::int32_t from, game::RoundResult claimed);
    void endByTime(Verdict& v);
    void finish(std::optional<game::Side> winner);
    std::optional<game::Side> leader() const;
    std::string playerJson(const std::string& id, const std::string& nick) const;

    std::shared_ptr<MatchLedger> ledger_;
    std::shared_ptr<const net::Clock> clock_;
    Phase phase_ = Phase::Waiting;
    std::string matchId_;
    std::int64_t seed_ = 0;
    std::int32_t ownerActor_ = 0, guestActor_ = 0;
    std::string owner_, guest_, ownerNick_, guestNick_;
    int gameType_ = 0;
    game::MatchCore core_;
    bool guestReady_ = false;
    // The round under way: its outcome once the active device called it, whether its pop-up
    // went, and after a loss or draw which step of the hand-over is due.
    std::optional<game::RoundOutcome> called_;
    bool popup_ = false;
    bool awaitingSwitch_ = false, awaitingSetTurn_ = false;
    bool roundDue_ = false;  // a winner's next turn has not started yet
    double roundEnd_ = 0, gameEnd_ = 0;
};

}  // namespace server::rooms
