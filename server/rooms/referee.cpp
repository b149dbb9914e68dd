// The online match's referee on the clients' own rules (game/core).
#include "server/rooms/referee.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>

#include "game/core/SeededMatch.h"

namespace server::rooms {

using game::RoundResult;
using game::Side;

namespace {

bool intArg(const net::Args& a, std::size_t i, std::int32_t& out) {
    if (i >= a.size() || !std::holds_alternative<std::int32_t>(a[i]))
        return false;
    out = std::get<std::int32_t>(a[i]);
    return true;
}

RoundResult opposite(RoundResult r) {
    return r == RoundResult::WIN ? RoundResult::LOSS
                                 : (r == RoundResult::LOSS ? RoundResult::WIN : RoundResult::DRAW);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A JSON string: the names come from the directory, but may hold quotes or control characters.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

}  // namespace

std::string Referee::playerJson(const std::string& id, const std::string& nick) const {
    return "{\"PlayerId\":" + quoted(id) + ",\"PlayerName\":" + quoted(upper(nick)) + "}";
}

net::Props Referee::seated(std::int32_t ownerActor, const std::string& owner,
                           const std::string& ownerNick, std::int32_t guestActor,
                           const std::string& guest, const std::string& guestNick) {
    std::random_device device;
    const std::uint64_t a = device(), b = device(), c = device();
    seed_ = ledger_->fixedSeed().value_or(static_cast<std::int64_t>(a & 0x7fffffff));
    char id[40];
    std::snprintf(id, sizeof id, "%08llx%08llx%08llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b), static_cast<unsigned long long>(c));
    matchId_ = id;
    ownerActor_ = ownerActor;
    guestActor_ = guestActor;
    owner_ = owner;
    guest_ = guest;
    ownerNick_ = ownerNick;
    guestNick_ = guestNick;
    phase_ = Phase::Seated;
    ledger_->seated(matchId_, owner_, guest_, seed_);
    return {{kSeed, static_cast<std::int32_t>(seed_)}};
}

Referee::Verdict Referee::forfeit(std::int32_t actor, std::string why) {
    Verdict v;
    v.forfeit = true;
    v.why = std::move(why);
    if (phase_ == Phase::Play)
        finish(Other(sideOf(actor)));
    else if (phase_ == Phase::Dealt)
        finish(std::nullopt);
    phase_ = Phase::Over;
    return v;
}

void Referee::finish(std::optional<Side> winner) {
    if (phase_ == Phase::Over)
        return;
    const bool counted = phase_ == Phase::Play || phase_ == Phase::Dealt;
    phase_ = Phase::Over;
    if (!counted)
        return;
    std::string who;
    if (winner)
        who = *winner == Side::User ? owner_ : guest_;
    ledger_->ended(matchId_, who, gameType_);
}

std::optional<Side> Referee::leader() const {
    const int mine = core_.Count(Side::User), theirs = core_.Count(Side::Opponent);
    if (mine == theirs)
        return std::nullopt;
    return mine > theirs ? Side::User : Side::Opponent;
}

Referee::Verdict Referee::dealt(std::int32_t from, const net::Args& a) {
    Verdict v;
    if (phase_ != Phase::Seated || from != ownerActor_) {
        v.why = "a deal from the guest, or a second deal";
        return v;  // refused: nothing is relayed
    }
    std::int32_t scope = 0, type = 0;
    const bool shaped = a.size() == 4 && std::holds_alternative<std::vector<std::int32_t>>(a[0]) &&
                        std::holds_alternative<std::vector<std::int32_t>>(a[1]) &&
                        intArg(a, 2, scope) && intArg(a, 3, type) && scope >= 2 && scope <= 4 &&
                        (type == 0 || type == 1);
    const MatchRules rules = ledger_->rules();
    std::vector<std::int32_t> ids;
    std::map<std::int32_t, game::CardRecord> byId;
    for (const auto& card : rules.catalogue) {
        ids.push_back(card.id.value);
        byId[card.id.value] = card;
    }
    game::SeededDraws draws(static_cast<std::uint64_t>(seed_));
    const auto hands =
        game::DealFromSeed(ids, type == 1 ? rules.miniCards : rules.classicCards, draws);
    if (!shaped || hands[0].empty() || std::get<std::vector<std::int32_t>>(a[0]) != hands[0] ||
        std::get<std::vector<std::int32_t>>(a[1]) != hands[1]) {
        // Not the deal of the room's seed and the match's hand size: the match cannot start.
        phase_ = Phase::Over;
        v.publish.emplace_back(kMatchBroken, true);
        v.why = "a deal that is not the room's";
        return v;
    }
    auto records = [&](const std::vector<std::int32_t>& hand) {
        std::vector<game::CardRecord> out;
        for (std::int32_t id : hand)
            out.push_back(byId.at(id));
        return out;
    };
    core_.Deal(records(hands[0]), records(hands[1]), Side::User);
    gameType_ = type;
    if (!ledger_->dealt(matchId_, scope, type)) {
        phase_ = Phase::Over;
        v.why = "the match was dealt before";
        return v;
    }
    phase_ = Phase::Dealt;
    v.relay = true;
    return v;
}

Referee::Verdict Referee::process(std::int32_t from, RoundResult claimed) {
    Verdict v;
    if (!isActive(from) || awaitingSwitch_ || awaitingSetTurn_) {
        v.why = "a round's end from the device whose turn it is not";
        return v;
    }
    std::optional<game::RoundOutcome> outcome = called_;
    if (!outcome) {
        // A round that ran out: only the draw, and only once the round's time is up here.
        if (claimed != RoundResult::DRAW || now() < roundEnd_ - kClockSlack) {
            v.why = "a time-out before the round's time was up";
            return v;
        }
        outcome = core_.Timeout();
    } else if (outcome->result != claimed) {
        return forfeit(from, "a round's end that is not the round's result");
    }
    core_.Apply(*outcome);
    called_.reset();
    popup_ = false;
    v.relay = true;
    if (core_.IsOver()) {
        finish(leader());
        return v;
    }
    if (outcome->result == RoundResult::WIN) {
        // The winner's device starts its next turn once the cards have moved, and says so by
        // starting its round timer; until it does the round ends at the latest it could.
        roundEnd_ = now() + kRoundGap + ledger_->rules().roundSeconds;
        roundDue_ = true;
    } else {
        // The turn passed: the new active device asks for it, the other hands it over.
        awaitingSwitch_ = true;
    }
    return v;
}

Referee::Verdict Referee::onRpc(std::int32_t from, const std::string& m, const net::Args& a) {
    Verdict v;
    if (phase_ == Phase::Waiting)
        return {true, {}, {}, false, {}};  // not a match room yet (its second seat is empty)
    if (!isPlayer(from) || phase_ == Phase::Over) {
        v.relay = m.rfind("Rpc", 0) != 0;
        return v;
    }
    if (m == "RpcSendRecivedCardIds")
        return dealt(from, a);
    if (m == "RpcPlayerDetail") {
        // The two identities are the room's: the receiver's own first.
        if (from != ownerActor_ || phase_ == Phase::Play)
            return v;
        v.relay = true;
        v.args = net::Args{playerJson(guest_, guestNick_), playerJson(owner_, ownerNick_)};
        return v;
    }
    if (m == "RpcGameReady") {
        v.relay = phase_ == Phase::Dealt && from == guestActor_ && !guestReady_;
        guestReady_ = guestReady_ || v.relay;
        if (!v.relay)
            v.why = "a readiness out of place";
        return v;
    }
    if (m == "RpcStartGame") {
        if (phase_ != Phase::Dealt || from != ownerActor_ || a.size() != 1 ||
            !std::holds_alternative<bool>(a[0]))
            return v;
        core_.SetActive(std::get<bool>(a[0]) ? Side::Opponent : Side::User);
        const MatchRules rules = ledger_->rules();
        roundEnd_ = now() + rules.roundSeconds;
        gameEnd_ = now() + rules.gameSeconds;
        phase_ = Phase::Play;
        v.relay = true;
        return v;
    }
    if (phase_ != Phase::Play)
        return v;
    std::int32_t x = 0, y = 0, index = 0;
    if (m == "RpcSetWinLoseColor") {
        if (!isActive(from) || called_ || awaitingSwitch_ || awaitingSetTurn_ || a.size() != 3 ||
            !intArg(a, 0, x) || !intArg(a, 1, y) || !intArg(a, 2, index)) {
            v.why = "a result call from the device whose turn it is not";
            return v;
        }
        auto outcome = core_.Resolve(index);
        if (!outcome || static_cast<std::int32_t>(outcome->result) != x ||
            static_cast<std::int32_t>(opposite(outcome->result)) != y)
            return forfeit(from, "a result call that is not the cards' result");
        called_ = outcome;
        roundDue_ = false;
        v.relay = true;
        return v;
    }
    if (m == "RpcDisplayPopUP") {
        v.relay = isActive(from) && called_ && !popup_ && a.size() == 1 && intArg(a, 0, index) &&
                  called_->attribute == index;
        popup_ = popup_ || v.relay;
        return v;
    }
    if (m == "RpcWiningProcess")
        return process(from, RoundResult::WIN);
    if (m == "RpcLosingProcess")
        return process(from, RoundResult::LOSS);
    if (m == "RpcDrawProcess")
        return process(from, RoundResult::DRAW);
    if (m == "RpcSwitchTurn") {
        v.relay = awaitingSwitch_ && isActive(from);
        if (v.relay) {
            awaitingSwitch_ = false;
            awaitingSetTurn_ = true;
        }
        return v;
    }
    if (m == "RpcSetTurn") {
        v.relay = awaitingSetTurn_ && isPlayer(from) && !isActive(from) && a.size() == 1 &&
                  std::holds_alternative<bool>(a[0]) && std::get<bool>(a[0]);
        if (v.relay) {
            awaitingSetTurn_ = false;
            roundDue_ = false;
            roundEnd_ = now() + ledger_->rules().roundSeconds;
        }
        return v;
    }
    // "RpcCheckResult" makes the other device pick: no flow of the game sends it, so it is never
    // relayed. Calls that are no match message go on as the room service relays any call.
    v.relay = m.rfind("Rpc", 0) != 0;
    return v;
}

void Referee::endByTime(Verdict& v) {
    // A round called but not yet moved counts, as both tables count it.
    if (called_) {
        core_.Apply(*called_);
        called_.reset();
    }
    const Side active = core_.Active();
    v.publish.emplace_back(kMatchEndUser, std::int32_t{core_.Count(active)});
    v.publish.emplace_back(kMatchEndOpponent, std::int32_t{core_.Count(Other(active))});
    finish(leader());
}

net::Props Referee::onProps(std::int32_t from, const net::Props& changes, Verdict& v) {
    if (phase_ == Phase::Waiting)
        return changes;
    net::Props kept;
    for (const auto& [key, value] : changes) {
        if (key == kSeed)
            continue;
        if (key == kRoundEnd) {
            if (phase_ == Phase::Play && !std::holds_alternative<std::monostate>(value)) {
                if (roundDue_ && isActive(from) && !called_) {
                    roundEnd_ = std::min(roundEnd_, now() + ledger_->rules().roundSeconds);
                    roundDue_ = false;
                }
                kept.emplace_back(key, roundEnd_);
            }
            continue;
        }
        if (key == kGameEnd) {
            if (phase_ == Phase::Play && !std::holds_alternative<std::monostate>(value))
                kept.emplace_back(key, gameEnd_);
            continue;
        }
        if (key == kMatchEndUser || key == kMatchEndOpponent) {
            // The device whose turn it is says the game time is up: the server ends the match
            // with its own counts, once its own clock agrees.
            if (phase_ == Phase::Play && isActive(from) && now() >= gameEnd_ - kClockSlack)
                endByTime(v);
            continue;
        }
        if (key == kMatchBroken) {
            // Every message relayed agreed with the server's table, so a device that says the
            // tables disagree is the one in the wrong.
            if (phase_ == Phase::Play && std::holds_alternative<bool>(value) &&
                std::get<bool>(value)) {
                v = forfeit(from, "a claim that the tables disagree, which the server's does not");
            } else if (phase_ == Phase::Seated || phase_ == Phase::Dealt) {
                finish(std::nullopt);
                v.publish.emplace_back(kMatchBroken, true);
            }
            continue;
        }
        kept.emplace_back(key, value);
    }
    return kept;
}

Referee::Verdict Referee::onTick() {
    Verdict v;
    if (phase_ == Phase::Play && now() >= gameEnd_ + kEndGrace)
        endByTime(v);
    return v;
}

void Referee::onLeave(std::int32_t actor) {
    if (!isPlayer(actor))
        return;
    if (phase_ == Phase::Play)
        finish(Other(sideOf(actor)));
    else
        finish(std::nullopt);
}

}  // namespace server::rooms
