// SenderReciver: the match messages between the two devices of an online match. Each Send_ packs
// one remote call to the other player of the room; each received call is checked for its
// arguments and handed to the match controller, which checks it against the table.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/object.h"
#include "game/model/MatchSeams.h"
#include "net/value.h"

namespace game {

class RoomManager;

class SenderReciver : public engine::Behaviour, public MatchMessenger {
  public:
    static SenderReciver* ins;

    void on_create() override;
    void on_destroy() override;
    void on_update() override;

    void Send_PlayerDetail(const PlayerData& myPlayerData,
                           const PlayerData& oppPlayerData) override;
    void Send_Card_Ids(const std::vector<CardId>& myCardIds, const std::vector<CardId>& oppoCardIds,
                       GAME game, GAME_TYPE gameType) override;
    void Send_Game_Ready() override;
    void Send_Start_Game(bool value) override;
    void Send_WinLose_Color(RoundResult activeResult, RoundResult oppoResult, int index) override;
    void Send_DisplayPopUP(int index) override;
    void Send_WiningProcess() override;
    void Send_LosingProcess() override;
    void Send_DrawProcess() override;
    void Send_SwitchTurn() override;
    void Send_SetTurn(bool value) override;
    void Send_CheckResult(int index) override;

    // A received remote call: checked and applied in order; calls that arrive while this
    // table's cards are still moving wait until the moves are over.
    void Receive(const std::string& method, const net::Args& args);
    // The active device's final counts of a match that ran out of time (a room property), in line
    // with the messages received before it.
    // The active device's end on time: its user's and its opponent's counts.
    void ReceiveMatchEnd(double activeUser, double activeOpponent);
    void OnMatchReset() override { waiting_.clear(); }

    // PlayerData as it travels: {"PlayerId":"..","PlayerName":".."} without white space.
    static std::string ToJson(const PlayerData& data);
    static bool FromJson(const std::string& text, PlayerData& out);

  private:
    void Send(const char* method, net::Args args);
    // Applies one call; false when it breaks the match (wrong arguments or an impossible step).
    bool Apply(const std::string& method, const net::Args& args);

    struct Call {
        std::string method;
        net::Args args;
    };
    std::deque<Call> waiting_;
};

}  // namespace game
