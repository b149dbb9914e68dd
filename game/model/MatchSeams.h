// The calls a match makes into online play, reports, the user profile and the device, as small
// interfaces that those parts fill in. Until they do, a match against the computer needs none.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/multicast.h"
#include "game/core/CardId.h"
#include "game/core/MatchEnums.h"

namespace game {

// One player's identity as the room service knows it.
struct PlayerData {
    std::string PlayerId;
    std::string PlayerName;
};

// The room manager's calls that the match makes. The online part implements it; the menu scene
// registers the instance in MatchSeams::room when it is composed.
class MatchRoom {
  public:
    virtual ~MatchRoom() = default;
    virtual void ConnectToServer(bool joinRoom, const std::string& roomName) = 0;
    virtual void CreateRoom(const std::string& invitedUserId) = 0;
    virtual void CloseRoom() = 0;
    virtual void DisconnetToServer() = 0;
    virtual bool IsMasterClient() const = 0;
    virtual bool InRoom() const = 0;
    virtual int PlayerCount() const = 0;
    virtual PlayerData GetMyPlayerData() const = 0;
    virtual PlayerData GetOpponentPlayerData() const = 0;
    virtual std::string GetRoomName() const = 0;

    // The room service's shared clock in seconds, the same on every connected device.
    virtual double SharedTime() const = 0;
    // Writes room properties in one update; values are a 64-bit float, a bool or a 32-bit
    // integer. A whole number may come back as either kind of number: the wire packs a
    // whole-numbered float as an integer.
    using PropertyValue = std::variant<double, bool, std::int32_t>;
    virtual void SetRoomProperties(const std::map<std::string, PropertyValue>& properties) = 0;
    // The seed the room service chose for this room's deal ("seed"), once both players sit.
    virtual std::optional<std::int64_t> MatchSeed() const { return std::nullopt; }

    // Raised with the number of players left in the room when the other player leaves.
    engine::Multicast<int> OnPlayerLeft;
};

// The match messages that mirror a match on the other device; each Send_ packs one remote call.
class MatchMessenger {
  public:
    virtual ~MatchMessenger() = default;
    virtual void Send_Card_Ids(const std::vector<CardId>& myIds, const std::vector<CardId>& oppoIds,
                               GAME game, GAME_TYPE gameType) = 0;
    virtual void Send_PlayerDetail(const PlayerData& first, const PlayerData& second) = 0;
    virtual void Send_Game_Ready() = 0;
    virtual void Send_Start_Game(bool isMyTurn) = 0;
    virtual void Send_WinLose_Color(RoundResult activeResult, RoundResult otherResult,
                                    int index) = 0;
    virtual void Send_DisplayPopUP(int index) = 0;
    virtual void Send_WiningProcess() = 0;
    virtual void Send_LosingProcess() = 0;
    virtual void Send_DrawProcess() = 0;
    virtual void Send_SwitchTurn() = 0;
    virtual void Send_SetTurn(bool value) = 0;
    virtual void Send_CheckResult(int index) = 0;
    // A match was left or reset: messages of it still waiting to be applied are dropped.
    virtual void OnMatchReset() {}
};

// What a match report names: the match's scope, the points a win is worth and whether it is online.
struct MatchReport {
    GAME game = GAME::SOLO_PLAY;
    std::string score = "0";
    bool online = false;
    // A solo match: the id the server gave its start, and the attribute picked in each round in
    // order (-1 for a round that ran out of time), joined by ",".
    std::string matchId;
    std::string picks;
    int gameType = 0;
};

// Where the match finds the parts it calls. The menu scene sets every hook in one place when it is
// composed (WireMatchSeams in game/scenes/MenuScene.cpp) and empties them when it goes; the
// managers themselves never touch them. Every hook may stay empty: an empty report sends nothing
// (as in guest mode), an empty user name reads "Player".
struct MatchSeams {
    // The room must outlive the menu scene's match controller, which subscribes to its
    // OnPlayerLeft when it starts and at each online start.
    static MatchRoom* room;
    static MatchMessenger* messenger;

    // The backend's match reports (sent by the backend client; nothing is sent for a guest).
    static std::function<void()> MatchStart;
    static std::function<void()> MatchWin;
    // A solo match's start report, whose reply gives the match's id and the seed its deal and
    // the computer's picks are drawn from; done gets nothing when no reply says so (a guest, or
    // a failed request), and the match is then dealt as before.
    using SoloStarted = std::function<void(std::optional<std::int64_t> seed, std::string matchId)>;
    static std::function<void(SoloStarted done)> SoloMatchStart;
    // The match controller: what the reports of the current match name.
    static std::function<MatchReport()> CurrentMatch;
    // The user profile: the display name and the short name used in invitations.
    static std::function<std::string()> GetUserName;
    static std::function<std::string()> GetUserNameSimple;
    // The chat service: sends an invitation text to a user.
    static std::function<void(const std::string& userId, const std::string& text)> SendInvitation;
    // The invite list: takes the scope of the players to list.
    static std::function<void(GAME)> SetInviteScope;
    // The invite list: takes the brand whose online players are offered (the brand list's pick).
    static std::function<void(const std::string& brandName)> SetBrandName;

    static std::string UserName();
    static std::string UserNameSimple();
    // Puts every hook back to empty (tests).
    static void Reset();
};

}  // namespace game
