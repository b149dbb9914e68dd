// The chat service's client: connect, private messages with channel numbers, delivery receipts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "net/client_core.h"

namespace net {

struct PrivateMessage {
    std::string from;     // The sender's user id, as the server authenticated it.
    std::string channel;  // The two user ids, the smaller first, joined by ":".
    std::uint64_t number = 0;
    std::string text;
    // The sender's name in the server's user directory; empty when the server knows none. A
    // client names the sender by this, never by anything the text says.
    std::string fromName;
};

// What the chat client reports, on the thread that services it. Every method has an empty
// default.
class ChatListener {
  public:
    virtual ~ChatListener() = default;
    virtual void onConnected() {}
    virtual void onDisconnected(DisconnectCause /*cause*/) {}
    // Every copy, including those of messages this user sent from any of its connections; a
    // client ignores those whose sender is itself.
    virtual void onPrivateMessage(const PrivateMessage& /*message*/) {}
    // The receipt of the send that returned seq: delivered when at least one connection of the
    // recipient got it.
    virtual void onSent(std::uint64_t /*seq*/, bool /*delivered*/) {}
    virtual void onError(std::int32_t /*code*/, const std::string& /*message*/) {}
};

class ChatClient final : public ClientCore {
  public:
    explicit ChatClient(ChatListener* listener = nullptr, ClientSettings settings = {},
                        Reactor* reactor = nullptr);

    void setListener(ChatListener* listener) { listener_ = listener; }

    void connect(const std::string& url, const std::string& appId, const std::string& appVersion,
                 const std::string& token);
    void disconnect();

    // Sends a private message; returns the seq its receipt will carry, or 0 when not connected.
    std::uint64_t sendPrivate(const std::string& toUserId, const std::string& text);

    // The number of the last message seen on a channel, 0 when none was seen.
    std::uint64_t lastMessageNumber(const std::string& channel) const;
    static std::string channelName(const std::string& a, const std::string& b);

  private:
    void handleWelcome() override;
    void handleMessage(const Reader& message) override;
    void resetSession() override {}
    void reportDisconnect(DisconnectCause cause) override;

    ChatListener* listener_;
    std::map<std::string, std::uint64_t> lastNumbers_;
};

}  // namespace net
