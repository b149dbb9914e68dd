// The chat client's operations and its record of channel numbers.
#include "net/chat_client.h"

namespace net {

// Translates between the chat service's messages and a listener, on top of the connection handling
// in ClientCore. Calls go out through startConnect and sendOp; incoming messages reach
// handleMessage, which decodes them, records channel numbers and tells the listener. The listener
// is a plain pointer and may be null, so each callback is guarded.
ChatClient::ChatClient(ChatListener* listener, ClientSettings settings, Reactor* reactor)
    : ClientCore(std::move(settings), reactor), listener_(listener) {}

void ChatClient::connect(const std::string& url, const std::string& appId,
                         const std::string& appVersion, const std::string& token) {
    // The token goes first in this list although it is the last parameter.
    startConnect(url, {token, appId, appVersion});
}

void ChatClient::disconnect() {
    stopByClient();
}

std::uint64_t ChatClient::sendPrivate(const std::string& toUserId, const std::string& text) {
    // A result of 0 tells the caller that nothing was sent; otherwise the sequence number is the
    // one to match against onSent.
    if (!sendOp(Op::SendPrivate, 2, [&](Writer& w) { w.str(toUserId).str(text); }))
        return 0;
    return lastSentSeq();
}

std::uint64_t ChatClient::lastMessageNumber(const std::string& channel) const {
    auto it = lastNumbers_.find(channel);
    // An unknown channel reads as 0, and looking it up adds no entry.
    return it == lastNumbers_.end() ? 0 : it->second;
}

std::string ChatClient::channelName(const std::string& a, const std::string& b) {
    // Sorting the two names gives both sides the same channel: "bob" with "alice" and "alice" with
    // "bob" both yield "alice:bob".
    return a < b ? a + ":" + b : b + ":" + a;
}

void ChatClient::handleWelcome() {
    if (listener_)
        listener_->onConnected();
}

void ChatClient::handleMessage(const Reader& msg) {
    switch (static_cast<Op>(msg.op())) {
        case Op::PrivateMessage: {
            msg.require(4);
            PrivateMessage m{msg.str(0), msg.str(1), msg.u64(2), msg.str(3),
                             msg.fieldCount() > 4 ? msg.str(4) : std::string()};
            std::uint64_t& last = lastNumbers_[m.channel];
            if (m.number > last)
                last = m.number;
            if (listener_)
                listener_->onPrivateMessage(m);
            return;
        }
        case Op::Sent: {
            msg.require(2);
            const std::uint64_t seq = msg.u64(0);
            const bool delivered = msg.boolean(1);
            if (listener_)
                listener_->onSent(seq, delivered);
            return;
        }
        case Op::Error: {
            msg.require(2);
            const std::int32_t code = msg.i32(0);
            const std::string text = msg.str(1);
            if (listener_)
                listener_->onError(code, text);
            return;
        }
        default:
            throw ProtocolViolation("unknown op from the chat service");
    }
}

void ChatClient::reportDisconnect(DisconnectCause cause) {
    if (listener_)
        listener_->onDisconnected(cause);
}

}  // namespace net
