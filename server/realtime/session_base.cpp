// The realtime session's protocol core: authentication, ordering, limits, heartbeat and outbox.
#include "server/realtime/session_base.h"

#include <algorithm>

namespace server::realtime {

using net::DisconnectCause;
using net::Op;

// Seconds since the first call in this process, on a clock that never runs backwards. The static
// is initialised once, even with concurrent callers, so PONG and WELCOME times from all sessions
// share one zero.
double serverTime() {
    static const auto epoch = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

SessionBase::SessionBase(std::shared_ptr<Service> service) : service_(std::move(service)) {
    lastHeard_ = Clock::now();
    rateStamp_ = lastHeard_;
    const net::Limits& lim = settings().limits;
    // The bucket starts full, so a new client may send a whole window's burst at once.
    rateTokens_ = lim.maxMessagesPerSecond * lim.rateWindowSeconds;
    serverTime();  // Starts the clock's epoch no later than the first session.
}

SessionBase::~SessionBase() = default;

// Runs on the sender's thread, so it touches only what outMutex_ guards and hands the rest over
// through defer or dispatch. Framing under the lock makes seq order match outbox order, and a
// message that is turned away uses up no seq, so the client sees no gap.
void SessionBase::send(const std::shared_ptr<const Outgoing>& message) {
    bool overflow = false;
    bool kick = false;
    {
        std::lock_guard lock(outMutex_);
        if (closing_ || dropped_)
            return;
        if (outbox_.size() >= settings().maxQueuedMessages) {
            // The peer does not read. Ending it runs on its own strand, never inside the sender's
            // locks, because ending leaves the room the sender may be holding. The outbox stays
            // as it is: a write in flight still reads its front.
            dropped_ = true;
            overflow = true;
        } else {
            outbox_.push_back(
                net::frame(message->op, nextOutSeq_++, message->fieldCount, message->fields));
            // Only the sender that finds no write running starts one; later senders just append
            // and the running write picks their messages up.
            kick = !writing_;
            writing_ = true;
        }
    }
    if (overflow) {
        // The captured shared_ptr keeps the session alive until the deferred call has run.
        defer([self = shared_from_this()] {
            self->endSession();
            self->cutTransport();
        });
    } else if (kick) {
        dispatch([self = shared_from_this()] { self->startWriting(); });
    }
}

void SessionBase::disconnect(DisconnectCause cause, std::string message) {
    defer([self = shared_from_this(), cause, message = std::move(message)] {
        self->fail(cause, message);
    });
}

// The session's own replies come through here rather than send. It does not look at closing_, and
// a full outbox drops the message instead of ending the session, unless bypassBound is set as it
// is for DISCONNECT.
void SessionBase::queueFramed(const Outgoing& message, bool bypassBound) {
    bool kick = false;
    {
        std::lock_guard lock(outMutex_);
        if (dropped_)
            return;
        if (!bypassBound && outbox_.size() >= settings().maxQueuedMessages)
            return;
        outbox_.push_back(
            net::frame(message.op, nextOutSeq_++, message.fieldCount, message.fields));
        kick = !writing_;
        writing_ = true;
    }
    if (kick)
        startWriting();
}

void SessionBase::sendNow(Op op, std::size_t count, const std::function<void(net::Writer&)>& fill) {
    net::Writer w = net::Writer::fieldsOnly(count);
    fill(w);
    queueFramed(Outgoing{op, count, w.finish()}, false);
}

// Ends the session with a cause the client is told: the DISCONNECT goes out even past the outbox
// bound, the service forgets the session at once, and the transport closes after the outbox.
void SessionBase::fail(DisconnectCause cause, const std::string& why) {
    if (ended_)
        return;
    net::Writer w = net::Writer::fieldsOnly(2);
    w.str(net::causeName(cause)).str(why);
    queueFramed(Outgoing{Op::Disconnect, 2, w.finish()}, true);
    {
        std::lock_guard lock(outMutex_);
        // From here send discards broadcasts, while what is already queued still goes out.
        closing_ = true;
    }
    closingSince_ = Clock::now();
    endSession();
    startWriting();
}

void SessionBase::endSession() {
    if (ended_)
        return;
    // Set before onClose, so a call back into endSession or fail returns at once and the handler
    // is told only once.
    ended_ = true;
    if (handler_) {
        handler_->onClose();
        handler_.reset();
    }
}

// A token bucket refilled by elapsed time. With 10 messages per second and a 2 second window it
// holds 20; once empty, 0.25 s adds 2.5 tokens, so two messages pass and 0.5 carries over. A limit
// of zero or below turns the check off.
bool SessionBase::takeRateToken() {
    const net::Limits& lim = settings().limits;
    if (lim.maxMessagesPerSecond <= 0)
        return true;
    const auto now = Clock::now();
    const double capacity = lim.maxMessagesPerSecond * lim.rateWindowSeconds;
    const double elapsed = std::chrono::duration<double>(now - rateStamp_).count();
    rateStamp_ = now;
    rateTokens_ = std::min(capacity, rateTokens_ + elapsed * lim.maxMessagesPerSecond);
    if (rateTokens_ < 1)
        return false;
    rateTokens_ -= 1;
    return true;
}

void SessionBase::handleFrame(std::string_view bytes, bool text) {
    if (ended_)
        return;
    // Any frame counts as a sign of life, not just PING, and the rate token is taken before
    // parsing so malformed frames are charged too.
    lastHeard_ = Clock::now();
    if (text)
        return fail(DisconnectCause::ProtocolError, "text messages are not allowed");
    if (!takeRateToken())
        return fail(DisconnectCause::ProtocolError, "message rate above the limit");
    try {
        net::Reader msg(bytes, settings().limits);
        if (msg.seq() != nextInSeq_)
            throw net::ProtocolViolation("seq " + std::to_string(msg.seq()) + " where " +
                                         std::to_string(nextInSeq_) + " was due");
        // Advanced before dispatch, so a HELLO takes a number like any other message.
        ++nextInSeq_;
        const auto op = static_cast<Op>(msg.op());
        if (!welcomed_) {
            if (op != Op::Hello)
                throw net::ProtocolViolation("the first message must be HELLO");
            return onHello(msg);
        }
        switch (op) {
            case Op::Hello:
                throw net::ProtocolViolation("HELLO after WELCOME");
            case Op::Ping: {
                const double clientTime = msg.f64(0);
                sendNow(Op::Pong, 2, [&](net::Writer& w) { w.f64(clientTime).f64(serverTime()); });
                return;
            }
            case Op::Bye:
                // BYE ends the session without a DISCONNECT; replies already queued are still
                // written.
                endSession();
                {
                    std::lock_guard lock(outMutex_);
                    closing_ = true;
                    closingSince_ = Clock::now();
                }
                return startWriting();
            default:
                handler_->onMessage(msg);
        }
    } catch (const net::ProtocolViolation& e) {
        fail(DisconnectCause::ProtocolError, e.what());
    }
}

// A violation thrown here, such as a wrong field count or type, is caught in handleFrame and
// becomes a ProtocolError. The token is checked first, so the refusals that name the app id or
// version reach only clients with a valid token.
void SessionBase::onHello(const net::Reader& msg) {
    msg.require(service_->helloFields());
    const std::string token = msg.str(0);
    const std::string appId = msg.str(1);
    const std::string version = msg.str(2);
    for (std::size_t i = 3; i < service_->helloFields(); ++i)
        msg.str(i);  // Type-checks the rest.
    std::optional<std::string> userId = service_->verifyToken(token);
    if (!userId)
        return fail(DisconnectCause::AuthenticationFailed, "the token is not valid");
    if (appId != service_->appId())
        return fail(DisconnectCause::InvalidAppId, "this service is " + service_->appId());
    if (version != settings().appVersion)
        return fail(DisconnectCause::InvalidVersion,
                    "this service speaks " + settings().appVersion);
    welcomed_ = true;
    // Queued before attach, so WELCOME precedes anything the service sends while attaching.
    sendNow(Op::Welcome, 2, [&](net::Writer& w) { w.str(*userId).f64(serverTime()); });
    handler_ = service_->attach(std::static_pointer_cast<Peer>(shared_from_this()), *userId, msg);
}

void SessionBase::handleTick() {
    const auto now = Clock::now();
    // An ended session is kept only to flush its outbox; once the grace period is exceeded the
    // link is cut even if the client has not read everything.
    if (ended_) {
        if (closing() &&
            now - closingSince_ > std::chrono::duration<double>(settings().closeGraceSeconds))
            cutTransport();
        return;
    }
    if (now - lastHeard_ > std::chrono::duration<double>(settings().serverTimeoutSeconds)) {
        return fail(DisconnectCause::ServerTimeout,
                    welcomed_ ? "nothing heard from the client" : "no HELLO in time");
    }
}

// No DISCONNECT is queued, since the link is gone. After an earlier fail or BYE this does nothing.
void SessionBase::handleTransportEnd() {
    endSession();
}

// Hands out the front without removing it. Appending to a deque leaves references to its elements
// valid, so the pointer holds until popWritten. Clearing writing_ under the same lock as the empty
// check means a message added just afterwards starts a new write instead of being stranded.
const std::string* SessionBase::writeFront() {
    std::lock_guard lock(outMutex_);
    if (outbox_.empty()) {
        writing_ = false;
        return nullptr;
    }
    writing_ = true;
    return &outbox_.front();
}

void SessionBase::popWritten() {
    std::lock_guard lock(outMutex_);
    if (!outbox_.empty())
        outbox_.pop_front();
}

bool SessionBase::closing() const {
    std::lock_guard lock(outMutex_);
    return closing_;
}

}  // namespace server::realtime
