// The transport-independent half of a realtime session: HELLO, seq, limits, heartbeat, outbox.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/realtime/peer.h"
#include "server/realtime/service.h"

namespace server::realtime {

// The Beast session derives from this and supplies the transport: it calls the handle* functions
// on its strand and writes what writeFront() hands it. Everything here that touches the outbox is
// guarded by one mutex, because services send to a session from other sessions' strands.
class SessionBase : public Peer, public std::enable_shared_from_this<SessionBase> {
  public:
    explicit SessionBase(std::shared_ptr<Service> service);
    ~SessionBase() override;

    void send(const std::shared_ptr<const Outgoing>& message) override;
    void disconnect(net::DisconnectCause cause, std::string message) override;

  protected:
    using Clock = std::chrono::steady_clock;

    // Transport hooks, all called on the session's strand.
    void handleFrame(std::string_view bytes, bool text);
    void handleTick();
    void handleTransportEnd();
    // Ends the session with "ProtocolError" for a fault the transport found.
    void refuse(const std::string& why) { fail(net::DisconnectCause::ProtocolError, why); }

    // The message to write next, or nullptr when the outbox is empty; then the writing flag is
    // cleared so the next send starts the writer again.
    const std::string* writeFront();
    void popWritten();
    // True once the session was told DISCONNECT: the transport closes after the outbox drains.
    bool closing() const;

    const RealtimeSettings& settings() const { return service_->settings(); }

    virtual void dispatch(std::function<void()> work) = 0;  // Runs work on the strand.
    // Runs work on the strand later, never inside the call: the caller may hold a room's lock.
    virtual void defer(std::function<void()> work) = 0;
    virtual void startWriting() = 0;  // On the strand: write the outbox.
    virtual void cutTransport() = 0;  // On the strand: close the socket now.

  private:
    void onHello(const net::Reader& message);
    void endSession();
    void fail(net::DisconnectCause cause, const std::string& why);
    void queueFramed(const Outgoing& message, bool bypassBound);
    void sendNow(net::Op op, std::size_t count, const std::function<void(net::Writer&)>& fill);
    bool takeRateToken();

    std::shared_ptr<Service> service_;
    std::shared_ptr<SessionHandler> handler_;

    // Read side, touched only on the strand.
    std::uint64_t nextInSeq_ = 1;
    bool welcomed_ = false;
    bool ended_ = false;
    Clock::time_point lastHeard_;
    Clock::time_point closingSince_;
    double rateTokens_ = 0;
    Clock::time_point rateStamp_;

    // Outbox, shared with senders on other strands.
    mutable std::mutex outMutex_;
    std::deque<std::string> outbox_;
    std::uint64_t nextOutSeq_ = 1;
    bool writing_ = false;
    bool closing_ = false;
    bool dropped_ = false;
};

}  // namespace server::realtime
