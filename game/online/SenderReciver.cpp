// The match messages' names and arguments on the wire, and their receipt.
#include "game/online/SenderReciver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "game/match/GamePlayManager.h"
#include "game/online/RoomManager.h"
#include "game/shell/MyDebug.h"

namespace game {

// Turns match events into named remote calls and turns received calls back into steps of the match
// controller. Outgoing calls go through Send to the room at once. Incoming ones, and the
// end-of-match property, enter one queue, which on_update empties in order while no cards are
// moving. Apply checks the argument count and types before the controller sees them, and a call
// that is refused empties the queue and breaks the match. The names and argument order in the
// Send_ methods and in Apply form one contract, so both must change together.
SenderReciver* SenderReciver::ins = nullptr;

namespace {

// Argument readers: each gives false for a missing argument or one of another type.
bool Int(const net::Args& a, std::size_t i, int& out) {
    // The bounds test must come first, since it keeps a[i] from being read past the end. On
    // failure out keeps its old value; the other readers work the same way.
    if (i >= a.size() || !std::holds_alternative<std::int32_t>(a[i])) {
        return false;
    }
    out = std::get<std::int32_t>(a[i]);
    return true;
}

bool Bool(const net::Args& a, std::size_t i, bool& out) {
    if (i >= a.size() || !std::holds_alternative<bool>(a[i])) {
        return false;
    }
    out = std::get<bool>(a[i]);
    return true;
}

bool Text(const net::Args& a, std::size_t i, std::string& out) {
    if (i >= a.size() || !std::holds_alternative<std::string>(a[i])) {
        return false;
    }
    out = std::get<std::string>(a[i]);
    return true;
}

bool Ints(const net::Args& a, std::size_t i, std::vector<int>& out) {
    if (i >= a.size() || !std::holds_alternative<std::vector<std::int32_t>>(a[i])) {
        return false;
    }
    const auto& v = std::get<std::vector<std::int32_t>>(a[i]);
    out.assign(v.begin(), v.end());
    return true;
}

bool Result(const net::Args& a, std::size_t i, RoundResult& out) {
    int v = 0;
    // The range test comes before the cast, so a number such as 3 from the other device is refused
    // and does not become a RoundResult without a name.
    if (!Int(a, i, v) || v < 0 || v > 2) {
        return false;
    }
    out = static_cast<RoundResult>(v);
    return true;
}

}  // namespace

void SenderReciver::on_create() {
    ins = this;
}

void SenderReciver::on_destroy() {
    if (ins == this) {
        ins = nullptr;
    }
}

// An ordered object keeps the keys in the order they are set, so the id "u7" with the name "ANN"
// gives {"PlayerId":"u7","PlayerName":"ANN"}.
std::string SenderReciver::ToJson(const PlayerData& data) {
    nlohmann::ordered_json j;
    j["PlayerId"] = data.PlayerId;
    j["PlayerName"] = data.PlayerName;
    return j.dump();
}

bool SenderReciver::FromJson(const std::string& text, PlayerData& out) {
    // The last argument turns exceptions off, so malformed text gives a discarded value to test
    // for. out is written only after both fields have proved to be strings, so a failure leaves it
    // unchanged; additional keys are ignored.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return false;
    }
    auto id = j.find("PlayerId");
    auto name = j.find("PlayerName");
    if (id == j.end() || name == j.end() || !id->is_string() || !name->is_string()) {
        return false;
    }
    out.PlayerId = id->get<std::string>();
    out.PlayerName = name->get<std::string>();
    return true;
}

// A call that cannot be sent is logged and dropped. It is neither kept for later nor reported to
// the caller.
void SenderReciver::Send(const char* method, net::Args args) {
    MyDebug::Log(std::string("Send ") + method);
    if (!RoomManager::ins || !RoomManager::ins->SendRpc(method, args)) {
        engine::log_error(std::string("SenderReciver: ") + method + " not sent: not in a room");
    }
}

void SenderReciver::Send_PlayerDetail(const PlayerData& myPlayerData,
                                      const PlayerData& oppPlayerData) {
    Send("RpcPlayerDetail", {ToJson(myPlayerData), ToJson(oppPlayerData)});
}

void SenderReciver::Send_Card_Ids(const std::vector<CardId>& myCardIds,
                                  const std::vector<CardId>& oppoCardIds, GAME game,
                                  GAME_TYPE gameType) {
    const std::vector<int> mine = ToNumbers(myCardIds), theirs = ToNumbers(oppoCardIds);
    Send("RpcSendRecivedCardIds",
         {std::vector<std::int32_t>(mine.begin(), mine.end()),
          std::vector<std::int32_t>(theirs.begin(), theirs.end()), static_cast<std::int32_t>(game),
          static_cast<std::int32_t>(gameType)});
}

void SenderReciver::Send_Game_Ready() {
    Send("RpcGameReady", {});
}

void SenderReciver::Send_Start_Game(bool value) {
    Send("RpcStartGame", {value});
}

void SenderReciver::Send_WinLose_Color(RoundResult activeResult, RoundResult oppoResult,
                                       int index) {
    Send("RpcSetWinLoseColor", {static_cast<std::int32_t>(activeResult),
                                static_cast<std::int32_t>(oppoResult), std::int32_t{index}});
}

void SenderReciver::Send_DisplayPopUP(int index) {
    Send("RpcDisplayPopUP", {std::int32_t{index}});
}

void SenderReciver::Send_WiningProcess() {
    Send("RpcWiningProcess", {});
}

void SenderReciver::Send_LosingProcess() {
    Send("RpcLosingProcess", {});
}

void SenderReciver::Send_DrawProcess() {
    Send("RpcDrawProcess", {});
}

void SenderReciver::Send_SwitchTurn() {
    Send("RpcSwitchTurn", {});
}

void SenderReciver::Send_SetTurn(bool value) {
    Send("RpcSetTurn", {value});
}

void SenderReciver::Send_CheckResult(int index) {
    Send("RpcCheckResult", {std::int32_t{index}});
}

void SenderReciver::Receive(const std::string& method, const net::Args& args) {
    waiting_.push_back({method, args});
    // Handles the queue at once, so with a still table the call takes effect without waiting for
    // the next frame. If cards are moving or there is no controller yet, it stays queued.
    on_update();
}

namespace {
// The queue's name for the end-of-match property; no remote call is named so.
const char* const kMatchEnd = "(MatchEnd)";
}  // namespace

void SenderReciver::ReceiveMatchEnd(double activeUser, double activeOpponent) {
    // A count that is not a whole number of cards in range is queued as -1, which the match
    // refuses, and the match breaks as for any message it cannot accept.
    auto count = [](double n) {
        return n >= 0 && n <= 10000 && n == std::floor(n) ? static_cast<std::int32_t>(n) : -1;
    };
    waiting_.push_back({kMatchEnd, {count(activeOpponent), count(activeUser)}});
    on_update();
}

void SenderReciver::on_update() {
    GamePlayManager* gm = GamePlayManager::ins;
    // The card test is repeated before each call, because applying one can start new moves that
    // the next must wait for.
    while (!waiting_.empty() && gm && !gm->CardsMoving()) {
        // The call is moved out and removed before it is applied. The controller may reset the
        // match meanwhile, and OnMatchReset empties the queue, which would destroy a call still
        // being read from it.
        Call call = std::move(waiting_.front());
        waiting_.pop_front();
        MyDebug::Log(call.method);
        if (!Apply(call.method, call.args)) {
            // The remaining calls followed from a step that was refused, so they are dropped
            // before the match is broken.
            waiting_.clear();
            gm->BreakMatch("the other device sent " + call.method +
                           " with arguments or at a moment this table cannot accept");
            return;
        }
    }
}

bool SenderReciver::Apply(const std::string& m, const net::Args& a) {
    GamePlayManager* gm = GamePlayManager::ins;
    if (!gm) {
        return true;
    }
    // Once a match is over, messages still in flight change nothing; a new match starts with
    // its cards.
    if (gm->gameState == GameState::GAME_OVER && m != "RpcSendRecivedCardIds" &&
        m != "RpcPlayerDetail") {
        return true;
    }
    int i = 0, j = 0;
    bool b = false;
    if (m == kMatchEnd) {
        return a.size() == 2 && Int(a, 0, i) && Int(a, 1, j) && gm->OnMatchEndReceived(i, j);
    }
    if (m == "RpcPlayerDetail") {
        std::string first, second;
        PlayerData mine, theirs;
        return a.size() == 2 && Text(a, 0, first) && Text(a, 1, second) && FromJson(first, mine) &&
               FromJson(second, theirs) && gm->OnPlayerDetailReceived(mine, theirs);
    }
    if (m == "RpcSendRecivedCardIds") {
        std::vector<int> senderIds, senderOppoIds;
        return a.size() == 4 && Ints(a, 0, senderIds) && Ints(a, 1, senderOppoIds) &&
               Int(a, 2, i) && Int(a, 3, j) &&
               gm->OnCardIdsReceived(ToCardIds(senderIds), ToCardIds(senderOppoIds), i, j);
    }
    if (m == "RpcGameReady") {
        return a.empty() && gm->OnGameReadyReceived();
    }
    if (m == "RpcStartGame") {
        return a.size() == 1 && Bool(a, 0, b) && gm->OnStartGameReceived(b);
    }
    if (m == "RpcSetWinLoseColor") {
        RoundResult active, other;
        return a.size() == 3 && Result(a, 0, active) && Result(a, 1, other) && Int(a, 2, i) &&
               gm->OnWinLoseColorReceived(active, other, i);
    }
    if (m == "RpcDisplayPopUP") {
        return a.size() == 1 && Int(a, 0, i) && gm->OnDisplayPopUPReceived(i);
    }
    if (m == "RpcWiningProcess") {
        return a.empty() && gm->OnProcessReceived(RoundResult::WIN);
    }
    if (m == "RpcLosingProcess") {
        return a.empty() && gm->OnProcessReceived(RoundResult::LOSS);
    }
    if (m == "RpcDrawProcess") {
        return a.empty() && gm->OnProcessReceived(RoundResult::DRAW);
    }
    if (m == "RpcSwitchTurn") {
        return a.empty() && gm->OnSwitchTurnReceived();
    }
    if (m == "RpcSetTurn") {
        return a.size() == 1 && Bool(a, 0, b) && gm->OnSetTurnReceived(b);
    }
    if (m == "RpcCheckResult") {
        return a.size() == 1 && Int(a, 0, i) && gm->OnCheckResultReceived(i);
    }
    engine::log_error("SenderReciver: unknown match message " + m);
    return false;
}

}  // namespace game
