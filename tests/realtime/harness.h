// Test helpers: listeners that record what the clients report, and a loop that services them.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "net/chat_client.h"
#include "net/room_client.h"

namespace tests {

std::string describe(const net::Arg& arg);
std::string describe(const net::PropValue& value);

// Records every notification as one line of text, so a test compares what happened as a list.
struct RoomRecorder : net::RoomListener {
    std::vector<std::string> events;
    net::RoomClient* client = nullptr;
    std::function<void(const std::string&)> onEvent;  // Lets a test react inside a notification.

    void add(std::string e);
    bool has(const std::string& e) const;
    void onConnected() override { add("connected"); }
    void onLobbyJoined() override { add("lobby"); }
    void onRoomJoined() override;
    void onJoinFailed(std::int32_t code, const std::string& message) override;
    void onPlayerEntered(const net::PlayerInfo& p) override;
    void onPlayerLeft(const net::PlayerInfo& p) override;
    void onPropsChanged(const net::Props& changes) override;
    void onRpc(std::int32_t from, const std::string& method, const net::Args& args) override;
    void onError(std::int32_t code, const std::string& message) override;
    void onDisconnected(net::DisconnectCause cause) override;
};

struct ChatRecorder : net::ChatListener {
    std::vector<std::string> events;
    std::vector<net::PrivateMessage> messages;

    void add(std::string e) { events.push_back(std::move(e)); }
    bool has(const std::string& e) const;
    void onConnected() override { add("connected"); }
    void onDisconnected(net::DisconnectCause cause) override;
    void onPrivateMessage(const net::PrivateMessage& m) override;
    void onSent(std::uint64_t seq, bool delivered) override;
};

// Services the clients (as a frame loop would) until the condition holds or the time is up.
bool pumpUntil(std::initializer_list<net::ClientCore*> clients, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Services the clients for a fixed time.
void pumpFor(std::initializer_list<net::ClientCore*> clients, std::chrono::milliseconds time);

// The settings tests give clients: short heartbeats, and a time-out short enough to prove the
// rule in a test yet long enough that a busy machine's pauses are not taken for a lost link.
net::ClientSettings fastClient();

}  // namespace tests
