// The transport-independent realtime session: HELLO or RESUME, seq, limits, heartbeat, the outbox
// and its resend buffer, and the windows in which a lost link may come back.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/realtime/peer.h"
#include "server/realtime/service.h"

namespace server::realtime {

class Session;

// One WebSocket connection that carries a session. A session outlives its transport when the
// client may resume; a resumed session moves to the new connection's transport.
class Transport {
  public:
    virtual ~Transport() = default;
    // Callable from any thread: write what the session has queued, on the transport's strand.
    virtual void kick() = 0;
    // Callable from any thread: close the socket at once.
    virtual void cut() = 0;
    // On the transport's strand, inside Session::handleFrame: from now on this transport carries
    // the given session as its link number gen.
    virtual void adopt(std::shared_ptr<Session> session, std::uint64_t gen) = 0;
    // On the transport's strand, inside Session::handleFrame: asks that this connection be served
    // by the event loop that serves `other` from the end of the current read on. A transport that
    // cannot move ignores it.
    virtual void followLoopOf(Transport& other) { (void)other; }
};

// Every member that the transport or a sender calls is safe from any thread: the read side and
// the session's state are under one lock (held while the service handles a message), the outbox
// under another (taken by senders on other sessions' threads). The lock order is state lock,
// then the service's locks, then outbox locks, so a broadcast never waits on a state lock.
class Session final : public Peer, public std::enable_shared_from_this<Session> {
  public:
    Session(std::shared_ptr<Service> service, boost::asio::any_io_executor executor);
    ~Session() override;

    // Attaches the first transport as link 1 and starts the heartbeat checks.
    void start(const std::shared_ptr<Transport>& transport);

    void send(const std::shared_ptr<const Outgoing>& message) override;
    void disconnect(net::DisconnectCause cause, std::string message) override;
    void shareLoopWith(Peer& other) override;

    // Transport hooks. gen is the link number the transport was given; a call from a link that a
    // resume has replaced is ignored.
    void handleFrame(std::uint64_t gen, std::string_view bytes, bool text);
    void handleTransportEnd(std::uint64_t gen);
    // Ends the session with "ProtocolError" for a fault the transport found.
    void refuse(std::uint64_t gen, const std::string& why);
    // The next message to write on link gen, or nullptr when none waits (the next send kicks the
    // transport again).
    std::shared_ptr<const std::string> nextWrite(std::uint64_t gen);
    void written(std::uint64_t gen);
    // True once the session was told DISCONNECT or said BYE: the transport closes once the outbox
    // is written.
    bool closing() const;

    const RealtimeSettings& settings() const { return service_->settings(); }

  private:
    struct Entry {
        std::uint64_t seq;  // 0 for the resume handshake, which is outside the numbering.
        std::shared_ptr<const std::string> bytes;
    };
    struct Ticker;

    // All of these run with the state lock held.
    void onHello(const net::Reader& message);
    void endSession();
    void fail(net::DisconnectCause cause, const std::string& why);
    void failNamed(std::string_view cause, const std::string& why);
    void overflow();
    void tick();
    bool takeRateToken(double now);
    double now() const { return settings().clock->now(); }

    // A RESUME on this (fresh) session's link: finds the session it names and moves the link to
    // it. Called without the state lock.
    void resumeOther(std::uint64_t gen, const net::Reader& message);
    // On the session being resumed: checks the claim and, when it holds, takes the transport as
    // its new link; the refusal's reason otherwise.
    std::optional<std::string> acceptResume(const std::shared_ptr<Transport>& transport,
                                            const std::string& userId, const std::string& secret,
                                            std::uint64_t lastReceived, std::uint64_t& gen);

    // Outbox operations, each taking the outbox lock.
    bool enqueue(net::Op op, std::size_t fieldCount, std::string_view fields, bool bypassBounds);
    void enqueueFields(net::Op op, std::size_t count, const std::function<void(net::Writer&)>& fill,
                       bool bypassBounds = false);
    void acknowledge(std::uint64_t lastReceived);
    void kickTransport();
    void cutTransport();
    void popFront();  // Outbox lock held.

    std::shared_ptr<Service> service_;
    boost::asio::any_io_executor executor_;
    std::unique_ptr<Ticker> ticker_;

    // State, under stateMutex_.
    mutable std::mutex stateMutex_;
    std::shared_ptr<SessionHandler> handler_;
    std::string userId_;
    std::string id_;
    std::string secret_;
    bool resumable_ = false;
    std::uint64_t nextInSeq_ = 1;
    bool welcomed_ = false;
    bool ended_ = false;
    bool handedOver_ = false;  // A fresh link that resumed another session; this one is done.
    double lastHeard_ = 0;
    double closingSince_ = 0;
    double rateTokens_ = 0;
    double rateStamp_ = 0;

    // Outbox, under outMutex_. queue_[0, cursor_) were handed to a transport (for a resumable
    // session they stay until acknowledged); queue_[cursor_, end) wait to be written.
    mutable std::mutex outMutex_;
    std::deque<Entry> queue_;
    std::size_t cursor_ = 0;
    std::size_t queuedBytes_ = 0;
    std::uint64_t nextOutSeq_ = 1;
    std::weak_ptr<Transport> transport_;
    std::uint64_t linkGen_ = 0;
    bool retain_ = false;  // Mirrors resumable_ for the outbox.
    bool writing_ = false;
    bool closingOut_ = false;
    bool dropped_ = false;
};

}  // namespace server::realtime
