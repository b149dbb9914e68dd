// The chat service: private messages between users, with channel names, numbers and receipts.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/realtime/service.h"
#include "server/realtime/session_directory.h"

namespace server::chat {

// The name of the private channel of two users: both ids, the smaller first, joined by ":".
std::string privateChannelName(const std::string& a, const std::string& b);

class ChatService final : public realtime::Service,
                          public std::enable_shared_from_this<ChatService> {
  public:
    ChatService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier);

    const realtime::RealtimeSettings& settings() const override { return settings_; }
    const std::string& appId() const override { return settings_.chatAppId; }
    std::size_t helloFields() const override { return 3; }
    std::optional<std::string> verifyToken(std::string_view token) const override;
    std::shared_ptr<realtime::SessionHandler> attach(std::weak_ptr<realtime::Peer> peer,
                                                     std::string userId,
                                                     const net::Reader& hello) override;
    std::size_t shutdown() override {
        return sessions_.disconnectAll(net::DisconnectCause::ServerShutdown,
                                       "the server is stopping");
    }

    // Numbers the message on its channel and queues a copy to every connection of both users;
    // returns whether at least one connection of the recipient got it.
    bool deliver(const std::string& from, const std::string& to, const std::string& text);

  private:
    friend class ChatSession;
    void connect(const std::string& userId, const std::shared_ptr<realtime::Peer>& peer);
    void disconnect(const std::string& userId, const realtime::Peer* peer);

    realtime::RealtimeSettings settings_;
    realtime::TokenVerifier verifier_;
    realtime::SessionDirectory sessions_;
    // Connections by user and message numbers by channel, both under one lock: numbering and
    // queueing happen in one step, so every connection sees a channel's numbers in order.
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<realtime::Peer>>> users_;
    std::unordered_map<std::string, std::uint64_t> channelNumbers_;
};

}  // namespace server::chat
