// The shared client session: HELLO, WELCOME, heartbeat, time-outs, clock and disconnect reports.
#include <utility>  // Boost 1.74 needs std::exchange declared first under C++20.

#include "net/client_core.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <random>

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
    return now() + clock_.offset();
}

void ClientCore::startConnect(const std::string& url, std::vector<std::string> hello) {
    if (phase_ != Phase::Idle)
        stopByClient();
    const std::uint64_t gen = ++gen_;
    url_ = url;
    hello_ = std::move(hello);
    outSeq_ = 1;
    inSeq_ = 1;
    userId_.clear();
    clock_.reset();
    forgetResume();
    startedAt_ = now();
    phase_ = Phase::Opening;
    openLinkTo(gen);
    armTick();
}

// Opens a link to url_ whose events count only while gen is the current generation.
void ClientCore::openLinkTo(std::uint64_t gen) {
    std::weak_ptr<int> alive = alive_;
    const std::optional<Url> parsed = parseUrl(url_);
    if (!parsed) {
        // Reported from a later poll, like every other failure to connect.
        link_.reset();
        boost::asio::post(reactor_->impl().io, [this, alive, gen] {
            if (!alive.expired() && gen == gen_)
                onLinkEnded(gen, false);
        });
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
}

void ClientCore::forgetResume() {
    sessionId_.clear();
    secret_.clear();
    unacked_.clear();
    unackedBytes_ = 0;
}

void ClientCore::dropLink() {
    if (link_) {
        link_->abort();
        link_.reset();
    }
    ++gen_;  // Whatever the old link still had in flight is now ignored.
}

void ClientCore::abortLink() {
    if (phase_ != Phase::Live || !link_)
        return;
    link_->abort();
    // The link reports nothing once aborted, so the loss is taken up here, from the reactor.
    std::weak_ptr<int> alive = alive_;
    const std::uint64_t gen = gen_;
    boost::asio::post(reactor_->impl().io, [this, alive, gen] {
        if (!alive.expired() && gen == gen_)
            onLinkEnded(gen, false);
    });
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
    forgetResume();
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
    if (!isConnected())
        return false;
    sendRaw(op, fieldCount, fill);
    return true;
}

void ClientCore::sendRaw(Op op, std::size_t fieldCount, const std::function<void(Writer&)>& fill) {
    Writer w(op, outSeq_++, fieldCount);
    fill(w);
    auto bytes = std::make_shared<const std::string>(w.finish());
    if (!sessionId_.empty()) {
        // Kept until the server acknowledges it, to be sent again after a resume.
        unackedBytes_ += bytes->size();
        unacked_.emplace_back(outSeq_ - 1, bytes);
    }
    if (phase_ != Phase::Resuming && link_)
        link_->send(std::move(bytes));
    if (unackedBytes_ > settings_.maxResendBytes) {
        // The server acknowledges nothing (or the link stays down while the game sends on): the
        // session ends as a lost link, reported from the reactor, never inside the caller.
        std::weak_ptr<int> alive = alive_;
        const std::uint64_t gen = gen_;
        boost::asio::post(reactor_->impl().io, [this, alive, gen] {
            if (!alive.expired() && gen == gen_)
                endSession(DisconnectCause::ClientTimeout);
        });
    }
}

void ClientCore::onOpened(std::uint64_t gen) {
    if (gen != gen_)
        return;
    if (phase_ == Phase::Resuming) {
        // The resume handshake is outside the numbering: seq 0 both ways.
        Writer w(Op::Resume, 0, 4);
        w.str(hello_.empty() ? std::string() : hello_[0])
            .str(sessionId_)
            .str(secret_)
            .u64(inSeq_ - 1);
        link_->send(w.finish());
        return;
    }
    lastHeard_ = now();
    const bool askResume = settings_.resume;
    sendRaw(Op::Hello, hello_.size() + (askResume ? 1 : 0), [&](Writer& w) {
        for (const std::string& s : hello_)
            w.str(s);
        if (askResume)
            w.boolean(true);
    });
}

void ClientCore::onFrame(std::uint64_t gen, std::string_view bytes, bool text) {
    if (gen != gen_)
        return;
    const double t = now();
    try {
        if (text)
            throw ProtocolViolation("a text message from the server");
        Reader msg(bytes, settings_.limits);
        if (phase_ == Phase::Resuming)
            return onResumeFrame(msg);
        lastHeard_ = t;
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
            clock_.addRough(msg.f64(1), t);
            if (settings_.resume && msg.fieldCount() >= 4) {
                sessionId_ = msg.str(2);
                secret_ = msg.str(3);
            }
            phase_ = Phase::Live;
            // The next ping comes at a random point of the interval, not a whole one after
            // WELCOME: clients that connected together (after a server restart, or a load
            // test's) would otherwise ping in step, and a server serving thousands of them would
            // answer a burst of pings every second, delaying everything else in it.
            lastPing_ = t - settings_.pingIntervalSeconds * pingPhase();
            // A first sample at once, so the shared clock is good from the first frames.
            sendRaw(Op::Ping, sessionId_.empty() ? 1 : 2, [&](Writer& w) {
                w.f64(t);
                if (!sessionId_.empty())
                    w.u64(inSeq_ - 1);
            });
            return handleWelcome();
        }
        if (op == Op::Pong) {
            msg.require(2);
            clock_.addSample(msg.f64(0), msg.f64(1), t);
            if (!sessionId_.empty() && msg.fieldCount() >= 3) {
                const std::uint64_t acked = msg.u64(2);
                while (!unacked_.empty() && unacked_.front().first <= acked) {
                    unackedBytes_ -= unacked_.front().second->size();
                    unacked_.pop_front();
                }
            }
            return;
        }
        handleMessage(msg);
    } catch (const ProtocolViolation&) {
        endSession(DisconnectCause::ProtocolError);
    }
}

// The first message on a link that resumes: RESUMED, or the server's refusal.
void ClientCore::onResumeFrame(const Reader& msg) {
    const auto op = static_cast<Op>(msg.op());
    if (op == Op::Disconnect) {
        msg.require(1);
        const std::string cause = msg.str(0);
        // A refused resume means the session is gone; the game learns it as the lost link it was.
        return endSession(cause == kResumeRefusedCause ? DisconnectCause::ClientTimeout
                                                       : causeFromName(cause));
    }
    if (op != Op::Resumed || msg.seq() != 0)
        throw ProtocolViolation("a resuming link's first message is not RESUMED");
    msg.require(2);
    const std::uint64_t serverGot = msg.u64(0);
    secret_ = msg.str(1);
    while (!unacked_.empty() && unacked_.front().first <= serverGot) {
        unackedBytes_ -= unacked_.front().second->size();
        unacked_.pop_front();
    }
    const std::uint64_t firstHeld = unacked_.empty() ? outSeq_ : unacked_.front().first;
    if (serverGot + 1 != firstHeld)
        throw ProtocolViolation("the server lacks messages that are no longer held");
    phase_ = Phase::Live;
    lastHeard_ = now();
    backoff_ = settings_.resumeBackoffSeconds;
    for (const auto& [seq, bytes] : unacked_)
        link_->send(bytes);
}

void ClientCore::beginResume() {
    dropLink();
    phase_ = Phase::Resuming;
    backoff_ = settings_.resumeBackoffSeconds;
    nextAttemptAt_ = now() + backoff_;
}

void ClientCore::onLinkEnded(std::uint64_t gen, bool closedByPeer) {
    if (gen != gen_)
        return;
    if (phase_ == Phase::Resuming) {
        // This attempt failed; the next one follows after the back-off.
        link_.reset();
        ++gen_;
        nextAttemptAt_ = now() + backoff_;
        backoff_ = std::min(backoff_ * 2, 1.0);
        return;
    }
    if (phase_ != Phase::Live)
        return endSession(DisconnectCause::ConnectFailed);
    if (!sessionId_.empty())
        return beginResume();
    endSession(closedByPeer ? DisconnectCause::DisconnectByServer : DisconnectCause::ClientTimeout);
}

void ClientCore::endSession(DisconnectCause cause) {
    if (phase_ == Phase::Idle)
        return;
    dropLink();
    phase_ = Phase::Idle;
    forgetResume();
    resetSession();
    reportDisconnect(cause);
}

double ClientCore::pingPhase() {
    thread_local std::minstd_rand draw(std::random_device{}());
    return std::uniform_real_distribution<double>(0, 1)(draw);
}

void ClientCore::armTick() {
    if (timer_->armed)
        return;
    timer_->armed = true;
    const double period = std::clamp(
        std::min(settings_.pingIntervalSeconds, settings_.timeoutSeconds) / 4, 0.005, 0.1);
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
    const double t = now();
    if (phase_ == Phase::Opening) {
        if (t - startedAt_ > settings_.connectTimeoutSeconds)
            return endSession(DisconnectCause::ConnectFailed);
    } else if (phase_ == Phase::Resuming) {
        // The server keeps the session for as long as it would wait for a silent client.
        if (t - lastHeard_ > settings_.timeoutSeconds)
            return endSession(DisconnectCause::ClientTimeout);
        if (link_ && t - attemptStartedAt_ > settings_.resumeAttemptSeconds) {
            dropLink();
            nextAttemptAt_ = t + backoff_;
            backoff_ = std::min(backoff_ * 2, 1.0);
        }
        if (!link_ && t >= nextAttemptAt_) {
            attemptStartedAt_ = t;
            openLinkTo(++gen_);
        }
    } else {
        // Bytes that arrived while the game did not service us are not silence.
        const bool waiting = link_ && link_->bytesWaiting();
        if (!waiting && !sessionId_.empty() &&
            t - lastHeard_ > settings_.resumeAfterSilenceSeconds) {
            beginResume();
            return armTick();
        }
        if (!waiting && t - lastHeard_ > settings_.timeoutSeconds)
            return endSession(DisconnectCause::ClientTimeout);
        if (t - lastPing_ >= settings_.pingIntervalSeconds) {
            lastPing_ = t;
            sendRaw(Op::Ping, sessionId_.empty() ? 1 : 2, [&](Writer& w) {
                w.f64(t);
                if (!sessionId_.empty())
                    w.u64(inSeq_ - 1);
            });
        }
    }
    armTick();
}

}  // namespace net
