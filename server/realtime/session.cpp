// The realtime session's protocol core: authentication, resume, ordering, limits, heartbeat and
// the outbox with its byte budgets and resend buffer.
#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include "server/realtime/session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace server::realtime {

using net::DisconnectCause;
using net::Op;

namespace {

// An unguessable token for session ids and resume secrets.
std::string randomHex(std::size_t bytes) {
    // The token carries `bytes` random bytes and comes out twice as long in hex, so the 16 asked
    // for by HELLO give 32 characters. RAND_bytes returns 1 only on success; any other result
    // throws, so a buffer still full of zeros never becomes an id or a secret.
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("the system's random source failed");
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        // The loop variable is unsigned, so the shift yields an index from 0 to 15: byte 0xA7
        // gives digits[10] and digits[7], "a7".
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ. It reads the given length from both
// buffers, so the sizes must be found equal first.
bool sameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

namespace {

// Reports seconds since its own construction rather than the raw steady clock value, so times
// start near zero.
class ProcessClock final : public net::Clock {
  public:
    double now() const override { return net::steadyClock()->now() - epoch_; }

  private:
    const double epoch_ = net::steadyClock()->now();
};

}  // namespace

// Every caller gets the same object. tick() compares pointers with it to tell the process clock
// from a substituted one, so a second ProcessClock would not count as this one.
std::shared_ptr<const net::Clock> processClock() {
    static const std::shared_ptr<const net::Clock> clock = std::make_shared<ProcessClock>();
    return clock;
}

struct Session::Ticker {
    explicit Ticker(const boost::asio::any_io_executor& ex) : timer(ex) {}
    boost::asio::steady_timer timer;
};

Session::Session(std::shared_ptr<Service> service, boost::asio::any_io_executor executor)
    : service_(std::move(service)),
      executor_(std::move(executor)),
      ticker_(std::make_unique<Ticker>(executor_)) {
    // The silence limit runs from construction, so a client that never sends HELLO is timed out by
    // the same check as one that goes quiet.
    lastHeard_ = now();
    rateStamp_ = lastHeard_;
    const net::Limits& lim = settings().limits;
    // The bucket starts full: at 50 messages a second and a 2 second window, a new client may send
    // 100 at once.
    rateTokens_ = lim.maxMessagesPerSecond * lim.rateWindowSeconds;
}

Session::~Session() {
    // Whatever is still queued leaves the process-wide total with the session.
    settings().queuedBytes->fetch_sub(queuedBytes_);
}

void Session::start(const std::shared_ptr<Transport>& transport) {
    {
        // outMutex_ is released before stateMutex_ is taken. Where both are held, stateMutex_
        // comes first, as in tick(), and the opposite order could deadlock. The link number 1
        // matches the one the transport starts with.
        std::lock_guard lock(outMutex_);
        transport_ = transport;
        linkGen_ = 1;
    }
    std::lock_guard lock(stateMutex_);
    tick();
}

// ---------------------------------------------------------------- outbox

void Session::popFront() {
    // The caller holds outMutex_ and lowers cursor_ itself when the entry had already been handed
    // out. The size is read before the pop, and both byte counts fall by the amount enqueue()
    // added.
    const std::size_t n = queue_.front().bytes->size();
    queuedBytes_ -= n;
    settings().queuedBytes->fetch_sub(n);
    queue_.pop_front();
}

// Gives the message its seq and puts it in the queue under one lock, so queue order and seq order
// agree even with several sending threads. Returns false when the message was not queued. With
// bypassBounds it is queued even on a dropped or closing session, which is how the final
// DISCONNECT gets through.
bool Session::enqueue(Op op, std::size_t fieldCount, std::string_view fields, bool bypassBounds) {
    const RealtimeSettings& st = settings();
    bool kick = false;
    bool over = false;
    {
        std::lock_guard lock(outMutex_);
        if (!bypassBounds && (dropped_ || closingOut_))
            return false;
        // The framed size is the fields plus at most 14 bytes of array, op and seq.
        const std::size_t size = fields.size() + 14;
        if (!bypassBounds) {
            // The message count covers only what has not been handed to the transport, while the
            // byte count also includes written messages held for a resume. Past the process-wide
            // total, only sessions holding at least a quarter of their own byte limit are dropped:
            // with a limit of 1000 bytes, one holding 250 goes and one holding 100 stays.
            const std::size_t unwritten = queue_.size() - cursor_;
            const std::size_t total = st.queuedBytes->load();
            over = unwritten >= st.maxQueuedMessages ||
                   queuedBytes_ + size > st.maxSessionQueueBytes ||
                   (total + size > st.maxTotalQueueBytes &&
                    queuedBytes_ >= st.maxSessionQueueBytes / 4);
        }
        if (over) {
            // The peer does not read (or does not acknowledge). Nothing more is queued; ending it
            // runs later, never inside the sender's locks, because ending leaves the room the
            // sender may hold.
            dropped_ = true;
        } else {
            auto bytes = std::make_shared<const std::string>(
                net::frame(op, nextOutSeq_++, fieldCount, fields));
            queuedBytes_ += bytes->size();
            st.queuedBytes->fetch_add(bytes->size());
            queue_.push_back(Entry{nextOutSeq_ - 1, std::move(bytes)});
            // One kick is enough until the transport finds the queue empty and nextWrite() clears
            // writing_. With no link the message just waits in the queue for a resume.
            kick = !writing_ && !transport_.expired();
            if (kick)
                writing_ = true;
        }
    }
    if (over) {
        boost::asio::post(executor_, [self = shared_from_this()] {
            std::lock_guard lock(self->stateMutex_);
            self->overflow();
        });
        return false;
    }
    // Called with outMutex_ released, because the transport may write inline and come back through
    // nextWrite(), which takes that lock.
    if (kick)
        kickTransport();
    return true;
}

void Session::enqueueFields(Op op, std::size_t count, const std::function<void(net::Writer&)>& fill,
                            bool bypassBounds) {
    net::Writer w = net::Writer::fieldsOnly(count);
    fill(w);
    const std::string fields = w.finish();
    enqueue(op, count, fields, bypassBounds);
}

void Session::send(const std::shared_ptr<const Outgoing>& message) {
    enqueue(message->op, message->fieldCount, message->fields, false);
}

// Hands out the next message and moves cursor_ past it. Entries before cursor_ are with the
// transport or written, and stay queued until written() or acknowledge() removes them. The shared
// pointer keeps the bytes valid for a write in progress even if the entry is removed first.
std::shared_ptr<const std::string> Session::nextWrite(std::uint64_t gen) {
    std::lock_guard lock(outMutex_);
    if (gen != linkGen_ || cursor_ >= queue_.size()) {
        // Only the current link may clear writing_, which lets the next enqueue() kick again. A
        // replaced link gets nothing and leaves the new link's flag alone.
        if (gen == linkGen_)
            writing_ = false;
        return nullptr;
    }
    writing_ = true;
    return queue_[cursor_++].bytes;
}

// The transport calls this once all the messages it took are fully written, so everything before
// cursor_ may go. With retain_ set, a queue of seq 0, 5, 6 and cursor_ at 2 loses only the 0,
// leaving 5 as written but held.
void Session::written(std::uint64_t gen) {
    std::lock_guard lock(outMutex_);
    if (gen != linkGen_)
        return;
    // A session that cannot resume forgets a message once written; one that can keeps it until
    // the client acknowledges it, except the resume handshake, which is never resent.
    while (cursor_ > 0 && (!retain_ || queue_.front().seq == 0)) {
        popFront();
        --cursor_;
    }
}

// Never goes past cursor_, whatever the client claims: with 5, 6, 7 queued and two of them handed
// out, an acknowledgement of 7 frees 5 and 6 only. A RESUMED in front (seq 0) stops the loop until
// written() has removed it.
void Session::acknowledge(std::uint64_t lastReceived) {
    std::lock_guard lock(outMutex_);
    while (cursor_ > 0 && queue_.front().seq != 0 && queue_.front().seq <= lastReceived) {
        popFront();
        --cursor_;
    }
}

void Session::kickTransport() {
    std::shared_ptr<Transport> t;
    {
        std::lock_guard lock(outMutex_);
        t = transport_.lock();
    }
    if (t)
        t->kick();
}

void Session::cutTransport() {
    std::shared_ptr<Transport> t;
    {
        std::lock_guard lock(outMutex_);
        t = transport_.lock();
    }
    if (t)
        t->cut();
}

// The two outbox locks are taken one after the other, never together, so two sessions asking this
// of each other cannot deadlock. Nothing happens when either has no link or the peer is not a
// Session.
void Session::shareLoopWith(Peer& other) {
    auto* peer = dynamic_cast<Session*>(&other);
    if (!peer || peer == this)
        return;
    std::shared_ptr<Transport> mine, theirs;
    {
        std::lock_guard lock(outMutex_);
        mine = transport_.lock();
    }
    {
        std::lock_guard lock(peer->outMutex_);
        theirs = peer->transport_.lock();
    }
    if (mine && theirs)
        mine->followLoopOf(*theirs);
}

// Once this is true and nextWrite() has nothing left, the transport starts its close handshake.
bool Session::closing() const {
    std::lock_guard lock(outMutex_);
    return closingOut_;
}

// ---------------------------------------------------------------- ending

// Ends the session with a cause the client is told: the DISCONNECT goes out even past the bounds,
// the service forgets the session at once, and the transport closes after the outbox.
void Session::fail(DisconnectCause cause, const std::string& why) {
    failNamed(net::causeName(cause), why);
}

// Needs stateMutex_ held. The cause is passed as text because a refused resume uses a name that
// does not come from DisconnectCause. A second failure does nothing, so the client is told the
// first cause.
void Session::failNamed(std::string_view cause, const std::string& why) {
    if (ended_)
        return;
    enqueueFields(
        Op::Disconnect, 2, [&](net::Writer& w) { w.str(cause).str(why); }, true);
    {
        // Set before endSession(), so anything the service sends from onClose() is refused and
        // DISCONNECT stays the last message. Without retain_, written messages are freed instead
        // of waiting for an acknowledgement.
        std::lock_guard lock(outMutex_);
        closingOut_ = true;
        retain_ = false;
    }
    closingSince_ = now();
    endSession();
    // Needed even if queuing DISCONNECT already kicked: that write may have emptied the queue
    // before closingOut_ was set, and would then not have begun the close handshake.
    kickTransport();
}

// Runs posted from enqueue() with stateMutex_ held; the session may have ended by another path in
// the meantime.
void Session::overflow() {
    if (ended_)
        return;
    {
        // The unwritten messages are dropped at once, so a peer that does not read stops holding
        // memory now rather than after its grace period. A write in flight holds its own bytes.
        std::lock_guard lock(outMutex_);
        // The dropped messages give their numbers back, read before they are removed. With 1 to 10
        // queued and four handed out, 5 to 10 are dropped and DISCONNECT goes out as 5, so the
        // client sees no gap.
        if (cursor_ < queue_.size())
            nextOutSeq_ = queue_[cursor_].seq;
        while (queue_.size() > cursor_) {
            const std::size_t n = queue_.back().bytes->size();
            queuedBytes_ -= n;
            settings().queuedBytes->fetch_sub(n);
            queue_.pop_back();
        }
    }
    fail(DisconnectCause::DisconnectByServer,
         "the client does not read its messages: its outgoing queue is over the limit");
}

// Needs stateMutex_ held. The flag makes repeated calls harmless and keeps onClose() to one call.
// A session that was never welcomed has no handler and no directory entry. The outbox is
// untouched, so queued messages can still leave.
void Session::endSession() {
    if (ended_)
        return;
    ended_ = true;
    if (handler_) {
        handler_->onClose();
        handler_.reset();
    }
    if (welcomed_)
        service_->sessions().remove(id_);
}

// Posted because the caller may be on any thread and may hold locks that ending a session needs.
// The captured pointer keeps the session alive until then.
void Session::disconnect(DisconnectCause cause, std::string message) {
    boost::asio::post(executor_, [self = shared_from_this(), cause, message = std::move(message)] {
        std::lock_guard lock(self->stateMutex_);
        self->fail(cause, message);
    });
}

// ---------------------------------------------------------------- read side

bool Session::takeRateToken(double t) {
    const net::Limits& lim = settings().limits;
    // A rate of zero or less turns the limit off.
    if (lim.maxMessagesPerSecond <= 0)
        return true;
    const double capacity = lim.maxMessagesPerSecond * lim.rateWindowSeconds;
    // A clock that steps back adds no tokens. At 10 a second with a 2 second window, an empty
    // bucket holds 3 tokens after 0.3 seconds and never more than 20, however long the pause.
    const double elapsed = std::max(0.0, t - rateStamp_);
    rateStamp_ = t;
    rateTokens_ = std::min(capacity, rateTokens_ + elapsed * lim.maxMessagesPerSecond);
    if (rateTokens_ < 1)
        return false;
    rateTokens_ -= 1;
    return true;
}

void Session::handleFrame(std::uint64_t gen, std::string_view bytes, bool text) {
    std::unique_lock lock(stateMutex_);
    {
        std::lock_guard out(outMutex_);
        if (gen != linkGen_)
            return;
    }
    if (ended_)
        return;
    const double t = now();
    lastHeard_ = t;
    if (text)
        return fail(DisconnectCause::ProtocolError, "text messages are not allowed");
    if (!takeRateToken(t))
        return fail(DisconnectCause::ProtocolError, "message rate above the limit");
    try {
        net::Reader msg(bytes, settings().limits);
        const auto op = static_cast<Op>(msg.op());
        if (!welcomed_ && op == Op::Resume && msg.seq() == 0) {
            lock.unlock();
            return resumeOther(gen, msg);
        }
        if (msg.seq() != nextInSeq_)
            throw net::ProtocolViolation("seq " + std::to_string(msg.seq()) + " where " +
                                         std::to_string(nextInSeq_) + " was due");
        ++nextInSeq_;
        if (!welcomed_) {
            if (op != Op::Hello)
                throw net::ProtocolViolation("the first message must be HELLO or RESUME");
            return onHello(msg);
        }
        switch (op) {
            case Op::Hello:
            case Op::Resume:
                throw net::ProtocolViolation("HELLO or RESUME after WELCOME");
            case Op::Ping: {
                const double clientTime = msg.f64(0);
                if (resumable_ && msg.fieldCount() > 1)
                    acknowledge(msg.u64(1));
                const std::uint64_t received = nextInSeq_ - 1;
                if (resumable_) {
                    enqueueFields(Op::Pong, 3, [&](net::Writer& w) {
                        w.f64(clientTime).f64(now()).u64(received);
                    });
                } else {
                    enqueueFields(Op::Pong, 2,
                                  [&](net::Writer& w) { w.f64(clientTime).f64(now()); });
                }
                handler_->onPing();
                return;
            }
            case Op::Bye:
                endSession();
                {
                    std::lock_guard out(outMutex_);
                    closingOut_ = true;
                    retain_ = false;
                }
                closingSince_ = t;
                return kickTransport();
            default:
                handler_->onMessage(msg);
        }
    } catch (const net::ProtocolViolation& e) {
        if (!lock.owns_lock())
            lock.lock();
        fail(DisconnectCause::ProtocolError, e.what());
    }
}

void Session::onHello(const net::Reader& msg) {
    const std::size_t fields = service_->helloFields();
    msg.require(fields);
    const std::string token = msg.str(0);
    const std::string appId = msg.str(1);
    const std::string version = msg.str(2);
    for (std::size_t i = 3; i < fields; ++i)
        msg.str(i);  // Type-checks the rest.
    const bool wantsResume = msg.fieldCount() > fields && msg.boolean(fields);
    std::optional<std::string> userId = service_->verifyToken(token);
    if (!userId)
        return fail(DisconnectCause::AuthenticationFailed, "the token is not valid");
    if (appId != service_->appId())
        return fail(DisconnectCause::InvalidAppId, "this service is " + service_->appId());
    if (version != settings().appVersion)
        return fail(DisconnectCause::InvalidVersion,
                    "this service speaks " + settings().appVersion);
    welcomed_ = true;
    userId_ = *userId;
    id_ = settings().sessionIdPrefix + randomHex(16);
    resumable_ = wantsResume && settings().allowResume;
    if (resumable_) {
        secret_ = randomHex(16);
        std::lock_guard out(outMutex_);
        retain_ = true;
    }
    // In the directory before WELCOME can leave, so a client that resumes at once finds it.
    service_->sessions().add(id_, shared_from_this());
    if (resumable_) {
        enqueueFields(Op::Welcome, 4,
                      [&](net::Writer& w) { w.str(userId_).f64(now()).str(id_).str(secret_); });
    } else {
        enqueueFields(Op::Welcome, 2, [&](net::Writer& w) { w.str(userId_).f64(now()); });
    }
    handler_ = service_->attach(std::static_pointer_cast<Peer>(shared_from_this()), userId_, msg);
}

// ---------------------------------------------------------------- resume

void Session::resumeOther(std::uint64_t gen, const net::Reader& msg) {
    msg.require(4);
    const std::string token = msg.str(0);
    const std::string sessionId = msg.str(1);
    const std::string secret = msg.str(2);
    const std::uint64_t lastReceived = msg.u64(3);
    std::shared_ptr<Transport> transport;
    {
        std::lock_guard out(outMutex_);
        transport = transport_.lock();
    }
    auto refuse = [&](const std::string& why) {
        std::lock_guard lock(stateMutex_);
        failNamed(net::kResumeRefusedCause, why);
    };
    const std::optional<std::string> userId = service_->verifyToken(token);
    if (!userId) {
        std::lock_guard lock(stateMutex_);
        return fail(DisconnectCause::AuthenticationFailed, "the token is not valid");
    }
    std::shared_ptr<Session> target = service_->sessions().find(sessionId);
    if (!target && !settings().sessionIdPrefix.empty() &&
        !sessionId.starts_with(settings().sessionIdPrefix)) {
        std::lock_guard lock(stateMutex_);
        return failNamed(net::causeName(DisconnectCause::ServerShutdown),
                         "the node that held the session has stopped");
    }
    if (!target || target.get() == this)
        return refuse("no such session: it ended, or this server never had it");
    if (!transport)
        return;
    std::uint64_t newGen = 0;
    if (auto why = target->acceptResume(transport, *userId, secret, lastReceived, newGen))
        return refuse(*why);
    {
        // This fresh session is done: its link now belongs to the resumed one.
        std::lock_guard lock(stateMutex_);
        ended_ = true;
        handedOver_ = true;
        std::lock_guard out(outMutex_);
        transport_.reset();
        ++linkGen_;
    }
    (void)gen;
    transport->adopt(target, newGen);
    {
        std::lock_guard lock(target->stateMutex_);
        if (!target->ended_ && target->handler_)
            target->handler_->onRelinked();
    }
    target->kickTransport();
}

std::optional<std::string> Session::acceptResume(const std::shared_ptr<Transport>& transport,
                                                 const std::string& userId,
                                                 const std::string& secret,
                                                 std::uint64_t lastReceived, std::uint64_t& gen) {
    // Returns the reason for a refusal, or nothing on success with the new link number in gen. All
    // checks come before the first change, so a refused attempt leaves the session and its present
    // link as they were.
    std::lock_guard lock(stateMutex_);
    if (ended_)
        return "the session has ended";
    if (!resumable_)
        return "the session was not opened as resumable";
    if (userId != userId_)
        return "the token's user does not own the session";
    if (!sameSecret(secret, secret_))
        return "the resume secret does not match (each secret is good for one resume)";
    const double t = now();
    // The window counts from the last frame heard, not from the moment the link was lost.
    if (t - lastHeard_ > settings().serverTimeoutSeconds)
        return "the session's window has ended";
    std::shared_ptr<Transport> old;
    {
        std::lock_guard out(outMutex_);
        // With 5, 6, 7 held and 8 next, a client that last received 5 gets 6 and 7 again. One that
        // last received 3 is refused because 4 is gone, and a claim of 8 is refused because it was
        // never sent.
        const std::uint64_t firstHeld = queue_.empty() ? nextOutSeq_ : queue_.front().seq;
        if (lastReceived >= nextOutSeq_)
            return "the client claims messages that were never sent";
        if (lastReceived + 1 < firstHeld)
            return "messages the client lacks are no longer held";
        old = transport_.lock();
        // Also removes a RESUMED left from an earlier resume, whose secret is out of date.
        while (!queue_.empty() && (queue_.front().seq == 0 || queue_.front().seq <= lastReceived))
            popFront();
        // Everything left counts as unwritten again, including messages the old link had written.
        // The new link number shuts the old link out of the outbox.
        cursor_ = 0;
        transport_ = transport;
        gen = ++linkGen_;
        writing_ = false;
    }
    secret_ = randomHex(16);
    lastHeard_ = t;
    const std::uint64_t received = nextInSeq_ - 1;
    {
        // The answer goes first on the new link, ahead of the messages it resends.
        net::Writer w = net::Writer::fieldsOnly(2);
        w.u64(received).str(secret_);
        auto bytes = std::make_shared<const std::string>(net::frame(Op::Resumed, 0, 2, w.finish()));
        std::lock_guard out(outMutex_);
        queuedBytes_ += bytes->size();
        settings().queuedBytes->fetch_add(bytes->size());
        // Going in front is right only while cursor_ is 0. That holds although the lock was
        // released in between, because the transport does not learn the new link number until
        // adopt(). Seq 0 keeps the answer out of the numbering.
        queue_.push_front(Entry{0, std::move(bytes)});
    }
    // The old link's number is already out of date, so its end cannot end the resumed session.
    if (old && old != transport)
        old->cut();
    return std::nullopt;
}

// ---------------------------------------------------------------- link loss and heartbeat

void Session::handleTransportEnd(std::uint64_t gen) {
    std::lock_guard lock(stateMutex_);
    {
        std::lock_guard out(outMutex_);
        if (gen != linkGen_)
            return;
        // With the link forgotten, enqueue() stops kicking and a resumable session collects
        // messages within its limits. If the client stays away, tick() ends it once the time-out
        // has passed.
        transport_.reset();
        writing_ = false;
        if (resumable_ && welcomed_ && !ended_ && !closingOut_) {
            // The session waits for its client to come back within the window; the others see
            // nothing unless it runs out.
            ++linkGen_;
            return;
        }
    }
    endSession();
}

void Session::refuse(std::uint64_t gen, const std::string& why) {
    std::lock_guard lock(stateMutex_);
    {
        std::lock_guard out(outMutex_);
        if (gen != linkGen_)
            return;
    }
    // The outbox lock is released by now, since fail() takes it again.
    fail(DisconnectCause::ProtocolError, why);
}

// Needs stateMutex_ held. Each run arms at most one timer, whose handler holds a strong pointer to
// the session; returning without arming it lets that reference go.
void Session::tick() {
    const double t = now();
    bool again = true;
    if (ended_) {
        std::lock_guard out(outMutex_);
        // An ended session is watched only while its outbox is closing over a live link, so that a
        // client that never finishes the close is cut after the grace period.
        again = !handedOver_ && closingOut_ && !transport_.expired();
    }
    if (ended_ && again && t - closingSince_ > settings().closeGraceSeconds) {
        cutTransport();
        again = false;
    }
    if (!ended_ && t - lastHeard_ > settings().serverTimeoutSeconds) {
        fail(DisconnectCause::ServerTimeout,
             welcomed_ ? "nothing heard from the client" : "no HELLO in time");
        // After a time-out the checks go on only if there is a link left to close.
        std::lock_guard out(outMutex_);
        again = !transport_.expired();
    }
    if (!again)
        return;
    // An eighth of the time-out, within bounds: 2 seconds gives a check every 0.25, while 10
    // seconds would give 1.25 and is held to 0.5.
    double period = std::clamp(settings().serverTimeoutSeconds / 8, 0.01, 0.5);
    // The checks poll the session clock in real time. A clock other than the process's own (one a
    // test moves by hand) may run far faster than real time, so it is read more often.
    if (settings().clock != processClock())
        period = std::min(period, 0.05);
    ticker_->timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(period)));
    ticker_->timer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec)
            return;
        std::lock_guard lock(self->stateMutex_);
        self->tick();
    });
}

}  // namespace server::realtime

namespace server::realtime {

// The copied pointers keep the sessions alive while they are told. The result counts sessions
// told, not ended, since disconnect() only posts the work; sessions added after the copy are not
// included.
std::size_t SessionDirectory::disconnectAll(net::DisconnectCause cause,
                                            const std::string& message) {
    std::vector<std::shared_ptr<Session>> copy;
    {
        std::lock_guard lock(mutex_);
        copy.reserve(sessions_.size());
        for (const auto& [id, session] : sessions_)
            copy.push_back(session);
    }
    // Told outside the lock: a session that ends removes itself from the directory.
    for (const auto& session : copy)
        session->disconnect(cause, message);
    return copy.size();
}

}  // namespace server::realtime
