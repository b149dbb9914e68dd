// RoomManager: the device's connection to the room service for an online match: the lobby, the
// match's two-player room, its players, the shared clock and properties, and the lost link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/model/MatchSeams.h"
#include "net/room_client.h"

namespace game {

class RoomManager : public engine::Behaviour, public MatchRoom, public net::RoomListener {
  public:
    static RoomManager* ins;

    // The debug overlay: connected, in the lobby, in a room, and the room's name.
    engine::Ref<engine::Text> roomText;
    // The name of the room this device created last.
    std::string roomName;
    // The current connection is made to join the named room.
    bool isRoomForceJoin = false;
    std::string joiningRoomName;

    // What the inviting side does once the lobby is joined: show the players to invite. Set by the
    // invite list; empty, nothing is shown.
    std::function<void()> OnLobbyJoinedToInvite;
    // What the inviting side does once its new room is joined (send the invitation).
    std::function<void()> OnOwnRoomJoined;

    void on_create() override;
    void on_destroy() override;
    void on_update() override;
    void on_pause(bool paused) override;

    // MatchRoom.
    void ConnectToServer(bool isFroomJoin, const std::string& roomName) override;
    void CreateRoom(const std::string& targetUserId) override;
    void CloseRoom() override;
    void DisconnetToServer() override;
    bool IsMasterClient() const override;
    bool InRoom() const override;
    int PlayerCount() const override { return TotalPlayerInRoom(); }
    PlayerData GetMyPlayerData() const override;
    PlayerData GetOpponentPlayerData() const override;
    std::string GetRoomName() const override { return roomName; }
    double SharedTime() const override;
    std::optional<std::int64_t> MatchSeed() const override;
    void SetRoomProperties(const std::map<std::string, PropertyValue>& properties) override;

    void JoinRoom(const std::string& name);
    int TotalPlayerInRoom() const;
    std::string GetMyName() const;
    std::string GetMyId() const;
    std::string GetOppnentName() const;
    std::string GetOppnentId() const;
    // The user id and six distinct characters of A-Z, a-z and 0-9 in a fresh random order.
    std::string GenerateRoomName() const;
    // Hidden from the lobby's list, open, two players at most; the second place is kept for the
    // expected user.
    static net::RoomOptions RoomOpts();

    // Sends a remote call to the other player of the room; false when not in a room.
    bool SendRpc(const std::string& method, const net::Args& args);

    const net::RoomClient& Client() const { return *client_; }
    bool Connected() const { return client_->isConnected(); }
    bool InLobby() const { return client_->inLobby(); }
    // The name of the last disconnect cause that reached the game ("" before any).
    const std::string& LastDisconnectCause() const { return lastCause_; }

    // The room service's notifications.
    void onConnected() override;
    void onLobbyJoined() override;
    void onRoomJoined() override;
    void onJoinFailed(std::int32_t code, const std::string& message) override;
    void onPlayerEntered(const net::PlayerInfo& player) override;
    void onPlayerLeft(const net::PlayerInfo& player) override;
    void onPropsChanged(const net::Props& changes) override;
    void onRpc(std::int32_t fromActor, const std::string& method, const net::Args& args) override;
    void onError(std::int32_t code, const std::string& message) override;
    void onDisconnected(net::DisconnectCause cause) override;

  private:
    void OnHomeBtnClicked();
    void UpdateRoomText();

    std::unique_ptr<net::RoomClient> client_;
    // The link is open or opening (the client reports a disconnect when it ends).
    bool linkActive_ = false;
    // Disconnects this device asked for on its own behalf (a leave, or a new connection replacing
    // the old one): their reports must not run the leave again.
    int quietDisconnects_ = 0;
    engine::CallbackId homeSub_ = 0;
    std::string lastCause_;
};

}  // namespace game
