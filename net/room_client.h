// The room service's client: connect, lobby, rooms, properties, remote calls and shared clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/client_core.h"
#include "net/value.h"

namespace net {

// What the room client reports, always on the thread that services it, from inside service()
// (or the shared reactor's poll). Every method has an empty default.
class RoomListener {
  public:
    virtual ~RoomListener() = default;
    virtual void onConnected() {}
    virtual void onLobbyJoined() {}
    virtual void onRoomJoined() {}
    virtual void onJoinFailed(std::int32_t /*code*/, const std::string& /*message*/) {}
    virtual void onPlayerEntered(const PlayerInfo& /*player*/) {}
    // The player list and the master are already updated when this is called.
    virtual void onPlayerLeft(const PlayerInfo& /*player*/) {}
    // Only the keys that changed; a std::monostate value is a deleted key.
    virtual void onPropsChanged(const Props& /*changes*/) {}
    virtual void onRpc(std::int32_t /*fromActor*/, const std::string& /*method*/,
                       const Args& /*args*/) {}
    // An operation the server refused while the session goes on (for example 10, not in a room).
    virtual void onError(std::int32_t /*code*/, const std::string& /*message*/) {}
    virtual void onDisconnected(DisconnectCause /*cause*/) {}
};

class RoomClient final : public ClientCore {
  public:
    // Without a reactor the client owns one and service() polls it; with one, its owner polls.
    explicit RoomClient(RoomListener* listener = nullptr, ClientSettings settings = {},
                        Reactor* reactor = nullptr);

    void setListener(RoomListener* listener) { listener_ = listener; }

    // Ends a current connection first (reported as "DisconnectByClient" before anything of the
    // new one), then connects to a ws:// or wss:// address.
    void connect(const std::string& url, const std::string& appId, const std::string& appVersion,
                 const std::string& nick, const std::string& token);
    // Sends BYE and closes; reported as "DisconnectByClient" on the next poll.
    void disconnect();

    // Each returns false, sending nothing, while not connected.
    bool joinLobby();
    bool createOrJoin(const std::string& room, const RoomOptions& options);
    bool join(const std::string& room);
    bool leave();
    bool setOpen(bool open);
    bool setProps(const Props& changes);
    bool rpc(const std::string& method, const Args& args);

    bool inLobby() const { return inLobby_ && !inRoom_; }
    bool inRoom() const { return inRoom_; }
    const std::string& roomName() const { return roomName_; }
    const std::vector<PlayerInfo>& players() const { return players_; }
    int playerCount() const { return static_cast<int>(players_.size()); }
    std::int32_t myActor() const { return myActor_; }
    std::int32_t masterActor() const { return masterActor_; }
    bool isMasterClient() const { return inRoom_ && myActor_ == masterActor_; }
    const Props& roomProps() const { return props_; }
    const RoomOptions& roomOptions() const { return options_; }
    const std::string& nick() const { return nick_; }

  private:
    void handleWelcome() override;
    void handleMessage(const Reader& message) override;
    void resetSession() override;
    void reportDisconnect(DisconnectCause cause) override;
    void leaveRoomState();

    RoomListener* listener_;
    std::string nick_;
    bool inLobby_ = false;
    bool inRoom_ = false;
    std::string roomName_;
    std::vector<PlayerInfo> players_;
    std::int32_t myActor_ = 0;
    std::int32_t masterActor_ = 0;
    Props props_;
    RoomOptions options_;
};

}  // namespace net
