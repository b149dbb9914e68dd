// The shared client session: HELLO, WELCOME, heartbeat, time-outs, clock and disconnect reports.
#include <utility>  // Boost 1.74 needs std::exchange declared first under C++20.

#include "net/client_core.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>

#include "net/link.h"
#include "net/reactor_impl.h"

namespace net {

struct ClientCore::Timer {
    explicit Timer(boost::asio::io_context& io) : timer(io) {}
    boost::asio::steady_timer timer;
    bool armed = false;
};

ClientCore::ClientCore(ClientSettings settings, Reactor* reactor)
    : settings_(std::move(settings)),
      ownReactor_(reactor ? nullptr : std::make_unique<Reactor>()),
      reactor_(reactor ? reactor : ownReactor_.get()),
      timer_(std::make_unique<Timer>(reactor_->impl().io)) {}

ClientCore::~ClientCore() {
    alive_.reset();
    if (link_) {
        if (phase_ == Phase::Live)
            sendRaw(Op::Bye, 0, [](Writer&) {});
        link_->close();
    }
    timer_->timer.cancel();
}

void ClientCore::service() {
    if (ownReactor_)
        ownReactor_->poll();
}

double ClientCore::serverTime() const {
    return monotonicSeconds() + clock_.offset();
}

void ClientCore::startConnect(const std::string& url, std::vector<std::string> hello) {
    if (phase_ != Phase::Idle)
        stopByClient();
    const std::uint64_t gen = ++gen_;
    hello_ = std::move(hello);
    outSeq_ = 1;
    inSeq_ = 1;
    userId_.clear();
    clock_.reset();
    startedAt_ = monotonicSeconds();
    phase_ = Phase::Opening;
    std::weak_ptr<int> alive = alive_;

    const std::optional<Url> parsed = parseUrl(url);
    if (!parsed) {
        // Reported from a later poll, like every other failure to connect.
        link_.reset();
        boost::asio::post(reactor_->impl().io, [this, alive, gen] {
            if (!alive.expired() && gen == gen_)
                onLinkEnded(gen, false);
        });
        armTick();
        return;
    }
    LinkSettings ls;
    ls.caFile = settings_.caFile;
    ls.maxMessageBytes = settings_.limits.maxMessageBytes;
    LinkCallbacks cb;
    cb.opened = [this, alive, gen] {
        if (!alive.expired())
            onOpened(gen);
    };
    cb.message = [this, alive, gen](std::string_view bytes, bool text) {
        if (!alive.expired())
            onFrame(gen, bytes, text);
    };
    cb.ended = [this, alive, gen](LinkEnd end) {
        if (!alive.expired())
            onLinkEnded(gen, end == LinkEnd::Closed);
    };
    link_ = openLink(*reactor_, *parsed, ls, std::move(cb));
    armTick();
}

void ClientCore::stopByClient() {
    if (phase_ == Phase::Idle)
        return;
    if (link_) {
        if (phase_ == Phase::Live)
            sendRaw(Op::Bye, 0, [](Writer&) {});
        link_->close();  // Politely, in the background; it reports nothing any more.
        link_.reset();
    }
    ++gen_;  // Whatever the old connection still had in flight is now ignored.
    phase_ = Phase::Idle;
    resetSession();
    // The report comes from the reactor's queue, so it always precedes every event of a connection
    // started after this call: those need network round trips before they are ready.
    std::weak_ptr<int> alive = alive_;
    boost::asio::post(reactor_->impl().io, [this, alive] {
        if (!alive.expired())
            reportDisconnect(DisconnectCause::DisconnectByClient);
    });
}

bool ClientCore::sendOp(Op op, std::size_t fieldCount, const std::function<void(Writer&)>& fill) {
    if (phase_ != Phase::Live || !link_)
        return false;
    sendRaw(op, fieldCount, fill);
    return true;
}

void ClientCore::sendRaw(Op op, std::size_t fieldCount, const std::function<void(Writer&)>& fill) {
    Writer w(op, outSeq_++, fieldCount);
    fill(w);
    link_->send(w.finish());
}

void ClientCore::onOpened(std::uint64_t gen) {
    if (gen != gen_)
        return;
    lastHeard_ = monotonicSeconds();
    sendRaw(Op::Hello, hello_.size(), [&](Writer& w) {
        for (const std::string& s : hello_)
            w.str(s);
    });
}

void ClientCore::onFrame(std::uint64_t gen, std::string_view bytes, bool text) {
    if (gen != gen_)
        return;
    const double now = monotonicSeconds();
    lastHeard_ = now;
    try {
        if (text)
            throw ProtocolViolation("a text message from the server");
        Reader msg(bytes, settings_.limits);
        if (msg.seq() != inSeq_)
            throw ProtocolViolation("the server's seq is out of order");
        ++inSeq_;
        const auto op = static_cast<Op>(msg.op());
        if (op == Op::Disconnect) {
            msg.require(1);
            return endSession(causeFromName(msg.str(0)));
        }
        if (phase_ != Phase::Live) {
            if (op != Op::Welcome)
                throw ProtocolViolation("the server spoke before WELCOME");
            msg.require(2);
            userId_ = msg.str(0);
            clock_.addRough(msg.f64(1), now);
            phase_ = Phase::Live;
            lastPing_ = now;
            // A first sample at once, so the shared clock is good from the first frames.
            sendRaw(Op::Ping, 1, [&](Writer& w) { w.f64(now); });
            return handleWelcome();
        }
        if (op == Op::Pong) {
            msg.require(2);
            clock_.addSample(msg.f64(0), msg.f64(1), now);
            return;
        }
        handleMessage(msg);
    } catch (const ProtocolViolation&) {
        endSession(DisconnectCause::ProtocolError);
    }
}

void ClientCore::onLinkEnded(std::uint64_t gen, bool closedByPeer) {
    if (gen != gen_)
        return;
    if (phase_ != Phase::Live)
        return endSession(DisconnectCause::ConnectFailed);
    endSession(closedByPeer ? DisconnectCause::DisconnectByServer : DisconnectCause::ClientTimeout);
}

void ClientCore::endSession(DisconnectCause cause) {
    if (phase_ == Phase::Idle)
        return;
    if (link_) {
        link_->abort();
        link_.reset();
    }
    ++gen_;
    phase_ = Phase::Idle;
    resetSession();
    reportDisconnect(cause);
}

void ClientCore::armTick() {
    if (timer_->armed)
        return;
    timer_->armed = true;
    const double period = std::clamp(
        std::min(settings_.pingIntervalSeconds, settings_.timeoutSeconds) / 4, 0.005, 0.25);
    timer_->timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period)));
    std::weak_ptr<int> alive = alive_;
    timer_->timer.async_wait([this, alive](const boost::system::error_code& ec) {
        if (ec || alive.expired())
            return;
        timer_->armed = false;
        tick();
    });
}

void ClientCore::tick() {
    if (phase_ == Phase::Idle)
        return;  // The next connect arms the timer again.
    const double now = monotonicSeconds();
    if (phase_ == Phase::Opening) {
        if (now - startedAt_ > settings_.connectTimeoutSeconds)
            return endSession(DisconnectCause::ConnectFailed);
    } else {
        // Bytes that arrived while the game did not service us are not silence.
        const bool waiting = link_ && link_->bytesWaiting();
        if (!waiting && now - lastHeard_ > settings_.timeoutSeconds)
            return endSession(DisconnectCause::ClientTimeout);
        if (now - lastPing_ >= settings_.pingIntervalSeconds) {
            lastPing_ = now;
            sendRaw(Op::Ping, 1, [&](Writer& w) { w.f64(now); });
        }
    }
    armTick();
}

}  // namespace net
