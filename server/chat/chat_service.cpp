// The chat service's session handler, its directory of connections and private delivery.
#include "server/chat/chat_service.h"

#include <algorithm>

namespace server::chat {

using net::Op;
using realtime::makeOutgoing;

std::string privateChannelName(const std::string& a, const std::string& b) {
    return a < b ? a + ":" + b : b + ":" + a;
}

class ChatSession final : public realtime::SessionHandler {
  public:
    ChatSession(std::shared_ptr<ChatService> service, std::weak_ptr<realtime::Peer> peer,
                std::string userId)
        : service_(std::move(service)), peer_(std::move(peer)), userId_(std::move(userId)) {}

    void onMessage(const net::Reader& msg) override {
        if (static_cast<Op>(msg.op()) != Op::SendPrivate)
            throw net::ProtocolViolation("unknown op " + std::to_string(msg.op()));
        msg.require(2);
        const std::string to = msg.str(0);
        const std::string text = msg.str(1);
        if (to.empty())
            throw net::ProtocolViolation("to_user_id is empty");
        const bool delivered = service_->deliver(userId_, to, text);
        const std::uint64_t seq = msg.seq();
        if (auto peer = peer_.lock())
            peer->send(
                makeOutgoing(Op::Sent, 2, [&](net::Writer& w) { w.u64(seq).boolean(delivered); }));
    }

    void onClose() override {
        auto peer = peer_.lock();
        service_->disconnect(userId_, peer.get());
        service_->sessions_.remove(peer.get());
    }

  private:
    std::shared_ptr<ChatService> service_;
    std::weak_ptr<realtime::Peer> peer_;
    const std::string userId_;
};

ChatService::ChatService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier)
    : settings_(std::move(settings)), verifier_(std::move(verifier)) {}

std::optional<std::string> ChatService::verifyToken(std::string_view token) const {
    if (!verifier_)
        return std::nullopt;
    return verifier_(token);
}

std::shared_ptr<realtime::SessionHandler> ChatService::attach(std::weak_ptr<realtime::Peer> peer,
                                                              std::string userId,
                                                              const net::Reader&) {
    if (auto p = peer.lock())
        connect(userId, p);
    return std::make_shared<ChatSession>(shared_from_this(), std::move(peer), std::move(userId));
}

void ChatService::connect(const std::string& userId, const std::shared_ptr<realtime::Peer>& peer) {
    std::lock_guard lock(mutex_);
    users_[userId].push_back(peer);
}

void ChatService::disconnect(const std::string& userId, const realtime::Peer* peer) {
    std::lock_guard lock(mutex_);
    auto it = users_.find(userId);
    if (it == users_.end())
        return;
    auto& conns = it->second;
    // Drops this connection and any whose session is already gone.
    conns.erase(std::remove_if(conns.begin(), conns.end(),
                               [&](const std::weak_ptr<realtime::Peer>& w) {
                                   auto p = w.lock();
                                   return !p || p.get() == peer;
                               }),
                conns.end());
    if (conns.empty())
        users_.erase(it);
}

bool ChatService::deliver(const std::string& from, const std::string& to, const std::string& text) {
    const std::string channel = privateChannelName(from, to);
    std::lock_guard lock(mutex_);
    const std::uint64_t number = ++channelNumbers_[channel];
    auto out = makeOutgoing(Op::PrivateMessage, 4, [&](net::Writer& w) {
        w.str(from).str(channel).u64(number).str(text);
    });
    bool delivered = false;
    auto sendAll = [&](const std::string& user) {
        auto it = users_.find(user);
        if (it == users_.end())
            return false;
        bool any = false;
        for (const auto& w : it->second) {
            if (auto p = w.lock()) {
                p->send(out);
                any = true;
            }
        }
        return any;
    };
    delivered = sendAll(to);
    if (from != to)
        sendAll(from);
    return delivered;
}

}  // namespace server::chat
