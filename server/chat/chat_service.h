// The chat service: private messages between users, with channel names, numbers and receipts.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/chat/chat_relay.h"
#include "server/realtime/service.h"

namespace server::rooms {
class MatchLedger;
}

namespace server::chat {

// The name of the private channel of two users: both ids, the smaller first, joined by ":".
std::string privateChannelName(const std::string& a, const std::string& b);

// True when the id could name a user: 1 to 64 characters of 0-9, A-Z, a-z, "_" and "-", as the
// sign-in accepts.
bool isValidUserId(std::string_view id);

class ChatService final : public realtime::Service,
                          public std::enable_shared_from_this<ChatService> {
  public:
    // With a ledger every copy carries the sender's name from the directory.
    ChatService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier,
                std::shared_ptr<rooms::MatchLedger> ledger = nullptr);

    // Private messages one user may send, and one user may receive, in any window of
    // kMessageWindowSeconds; past either the message is refused (not delivered, and an ERROR says
    // why), so that nobody can flood a colleague's invitation list.
    static constexpr int kSenderLimit = 20;
    static constexpr int kRecipientLimit = 40;
    static constexpr double kMessageWindowSeconds = 60;

    const realtime::RealtimeSettings& settings() const override { return settings_; }
    const std::string& appId() const override { return settings_.chatAppId; }
    std::size_t helloFields() const override { return 3; }
    std::optional<std::string> verifyToken(std::string_view token) const override;
    std::shared_ptr<realtime::SessionHandler> attach(std::weak_ptr<realtime::Peer> peer,
                                                     std::string userId,
                                                     const net::Reader& hello) override;
    // Numbers the message on its channel and queues a copy to every connection of both users;
    // returns whether at least one connection of the recipient got it. A message to a user with
    // no connection leaves no trace: no number, no copy.
    bool deliver(const std::string& from, const std::string& to, const std::string& text,
                 const std::string& fromName = {});
    // Whether a message from one user to another is within both limits; only messages that
    // reached a connection count against them (counted), so writing to nobody uses up nothing.
    bool admit(const std::string& from, const std::string& to);
    void counted(const std::string& from, const std::string& to);

    // Channels whose message numbers are kept (for tests and the load figures).
    std::size_t channelCount() const;

    // Cluster mode: messages go through the relay, which numbers them for the whole cluster and
    // calls deliverLocal on every node concerned. Set before the first session.
    void setRelay(std::shared_ptr<ChatRelay> relay) { relay_ = std::move(relay); }
    ChatRelay* relay() const { return relay_.get(); }
    // A message the relay numbered: a copy to every connection on this node of both users.
    void deliverLocal(const std::string& from, const std::string& to, const std::string& channel,
                      std::uint64_t number, const std::string& text);

  private:
    friend class ChatSession;
    void connect(const std::string& userId, const std::shared_ptr<realtime::Peer>& peer);
    void disconnect(const std::string& userId, const realtime::Peer* peer);

    realtime::RealtimeSettings settings_;
    realtime::TokenVerifier verifier_;
    std::shared_ptr<ChatRelay> relay_;
    std::shared_ptr<rooms::MatchLedger> ledger_;
    // Send and receive times within the window, oldest first, per user; under windowMutex_.
    std::mutex windowMutex_;
    std::unordered_map<std::string, std::vector<double>> sent_, received_;
    double lastSweep_ = 0;
    struct User {
        std::vector<std::weak_ptr<realtime::Peer>> connections;
        std::unordered_set<std::string> channels;  // Those it took part in while connected.
    };
    // Connections by user and message numbers by channel, both under one lock: numbering and
    // queueing happen in one step, so every connection sees a channel's numbers in order. A
    // channel's number is kept while one of its two users has a connection (a resuming one
    // counts) and forgotten when the last goes, so the map is bounded by the users online.
    mutable std::mutex mutex_;
    std::unordered_map<std::string, User> users_;
    std::unordered_map<std::string, std::uint64_t> channelNumbers_;
};

}  // namespace server::chat
