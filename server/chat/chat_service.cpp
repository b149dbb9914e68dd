// The chat service's session handler, its directory of connections and private delivery.
#include "server/chat/chat_service.h"

#include <algorithm>

#include "server/rooms/match_ledger.h"

namespace server::chat {

using net::Op;
using realtime::makeOutgoing;

// Private messages are numbered per channel, sent to the recipient's live connections and copied
// to the sender's. attach enters a connection in users_ and returns a ChatSession, whose onMessage
// calls deliver and whose onClose calls disconnect. users_ and channelNumbers_ change together
// under mutex_, held for the whole of each operation. A channel name puts the smaller id first, so
// both directions share one counter: "bob" to "al" and "al" to "bob" both give "al:bob".
std::string privateChannelName(const std::string& a, const std::string& b) {
    return a < b ? a + ":" + b : b + ":" + a;
}

// Accepts 1 to 64 ASCII characters, independent of locale. The colon must stay excluded, because
// disconnect splits channel names at the first one.
bool isValidUserId(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '_' || c == '-';
    });
}

namespace {
constexpr std::int32_t kTooManyMessagesCode = 12;
constexpr const char* kTooManyMessages = "Too many messages. Please try again in a minute.";
}  // namespace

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
        if (!isValidUserId(to))
            throw net::ProtocolViolation("to_user_id is not a user id");
        const std::uint64_t seq = msg.seq();
        if (!service_->admit(userId_, to)) {
            if (auto peer = peer_.lock()) {
                peer->send(
                    makeOutgoing(Op::Sent, 2, [&](net::Writer& w) { w.u64(seq).boolean(false); }));
                peer->send(makeOutgoing(Op::Error, 2, [](net::Writer& w) {
                    w.i32(kTooManyMessagesCode).str(kTooManyMessages);
                }));
            }
            return;
        }
        if (ChatRelay* relay = service_->relay()) {
            relay->send(userId_, to, text,
                        [peer = peer_, seq, service = std::weak_ptr<ChatService>(service_),
                         from = userId_, to](bool delivered) {
                            auto s = service.lock();
                            if (delivered && s)
                                s->counted(from, to);
                            if (auto p = peer.lock())
                                p->send(makeOutgoing(Op::Sent, 2, [&](net::Writer& w) {
                                    w.u64(seq).boolean(delivered);
                                }));
                        });
            return;
        }
        std::string name;
        if (service_->ledger_)
            name = service_->ledger_->nameOf(userId_).value_or("");
        const bool delivered = service_->deliver(userId_, to, text, name);
        if (delivered)
            service_->counted(userId_, to);
        if (auto peer = peer_.lock())
            peer->send(
                makeOutgoing(Op::Sent, 2, [&](net::Writer& w) { w.u64(seq).boolean(delivered); }));
    }

    void onClose() override {
        // The peer may be gone already. The null pointer then matches no live connection, and
        // disconnect still clears out the expired ones.
        auto peer = peer_.lock();
        service_->disconnect(userId_, peer.get());
    }

  private:
    std::shared_ptr<ChatService> service_;
    std::weak_ptr<realtime::Peer> peer_;
    const std::string userId_;
};

ChatService::ChatService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier,
                         std::shared_ptr<rooms::MatchLedger> ledger)
    : settings_(std::move(settings)), verifier_(std::move(verifier)), ledger_(std::move(ledger)) {}

bool ChatService::admit(const std::string& from, const std::string& to) {
    const double now = settings_.clock->now();
    std::lock_guard lock(windowMutex_);
    auto recent = [&](std::vector<double>& times) {
        times.erase(times.begin(), std::find_if(times.begin(), times.end(), [&](double t) {
                        return t > now - kMessageWindowSeconds;
                    }));
        return times.size();
    };
    // Now and then the users whose windows emptied are forgotten, so the maps stay bounded by
    // the users who wrote lately.
    if (now - lastSweep_ > kMessageWindowSeconds) {
        lastSweep_ = now;
        for (auto* map : {&sent_, &received_}) {
            for (auto it = map->begin(); it != map->end();)
                it = recent(it->second) == 0 ? map->erase(it) : std::next(it);
        }
    }
    auto& sent = sent_[from];
    auto& received = received_[to];
    return recent(sent) < static_cast<std::size_t>(kSenderLimit) &&
           recent(received) < static_cast<std::size_t>(kRecipientLimit);
}

void ChatService::counted(const std::string& from, const std::string& to) {
    const double now = settings_.clock->now();
    std::lock_guard lock(windowMutex_);
    sent_[from].push_back(now);
    received_[to].push_back(now);
}

std::optional<std::string> ChatService::verifyToken(std::string_view token) const {
    // Without a verifier every token is refused, since calling an empty function would throw.
    if (!verifier_)
        return std::nullopt;
    return verifier_(token);
}

std::shared_ptr<realtime::SessionHandler> ChatService::attach(std::weak_ptr<realtime::Peer> peer,
                                                              std::string userId,
                                                              const net::Reader&) {
    // Registration must come before the moves below, which empty peer and userId. A peer that is
    // already gone is not registered but still gets a handler.
    if (auto p = peer.lock())
        connect(userId, p);
    // shared_from_this requires the service itself to be owned by a shared_ptr.
    return std::make_shared<ChatSession>(shared_from_this(), std::move(peer), std::move(userId));
}

void ChatService::connect(const std::string& userId, const std::shared_ptr<realtime::Peer>& peer) {
    std::lock_guard lock(mutex_);
    auto& connections = users_[userId].connections;
    // Told under the lock, so that the relay hears one user's comings and goings in order.
    if (connections.empty() && relay_)
        relay_->userOnline(userId);
    connections.push_back(peer);
}

void ChatService::disconnect(const std::string& userId, const realtime::Peer* peer) {
    std::lock_guard lock(mutex_);
    auto it = users_.find(userId);
    if (it == users_.end())
        return;
    auto& conns = it->second.connections;
    // Drops this connection and any whose session is already gone.
    conns.erase(std::remove_if(conns.begin(), conns.end(),
                               [&](const std::weak_ptr<realtime::Peer>& w) {
                                   auto p = w.lock();
                                   return !p || p.get() == peer;
                               }),
                conns.end());
    if (!conns.empty())
        return;
    if (relay_)
        relay_->userOffline(userId);
    // The user's last connection is gone: its channels with users who are not connected either
    // are forgotten; the others stay with the user who is still there.
    for (const std::string& channel : it->second.channels) {
        const std::size_t colon = channel.find(':');
        const std::string a = channel.substr(0, colon);
        const std::string b = channel.substr(colon + 1);
        const std::string& other = a == userId ? b : a;
        if (other == userId || users_.find(other) == users_.end())
            channelNumbers_.erase(channel);
    }
    users_.erase(it);
}

std::size_t ChatService::channelCount() const {
    std::lock_guard lock(mutex_);
    return channelNumbers_.size();
}

bool ChatService::deliver(const std::string& from, const std::string& to, const std::string& text,
                          const std::string& fromName) {
    std::lock_guard lock(mutex_);
    auto recipient = users_.find(to);
    if (recipient == users_.end() ||
        std::none_of(recipient->second.connections.begin(), recipient->second.connections.end(),
                     [](const auto& w) { return !w.expired(); }))
        return false;
    const std::string channel = privateChannelName(from, to);
    const std::uint64_t number = ++channelNumbers_[channel];
    recipient->second.channels.insert(channel);
    if (auto sender = users_.find(from); sender != users_.end())
        sender->second.channels.insert(channel);
    auto out = makeOutgoing(Op::PrivateMessage, 5, [&](net::Writer& w) {
        w.str(from).str(channel).u64(number).str(text).str(fromName);
    });
    bool delivered = false;
    auto sendAll = [&](const std::string& user) {
        auto it = users_.find(user);
        if (it == users_.end())
            return false;
        bool any = false;
        for (const auto& w : it->second.connections) {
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

void ChatService::deliverLocal(const std::string& from, const std::string& to,
                               const std::string& channel, std::uint64_t number,
                               const std::string& text) {
    // The sender's name comes from the directory here as on the sender's node (one store).
    const std::string fromName = ledger_ ? ledger_->nameOf(from).value_or("") : "";
    auto out = makeOutgoing(Op::PrivateMessage, 5, [&](net::Writer& w) {
        w.str(from).str(channel).u64(number).str(text).str(fromName);
    });
    std::lock_guard lock(mutex_);
    for (const std::string* user : {&to, &from}) {
        if (user == &from && from == to)
            break;
        auto it = users_.find(*user);
        if (it == users_.end())
            continue;
        for (const auto& w : it->second.connections) {
            if (auto p = w.lock())
                p->send(out);
        }
    }
}

}  // namespace server::chat
