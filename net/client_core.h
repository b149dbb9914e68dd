// The part of the realtime clients that the room and the chat client share: connect, HELLO,
// heartbeat, time-outs, the shared clock and the order of notifications.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/clock.h"
#include "net/clock_estimate.h"
#include "net/codec.h"
#include "net/protocol.h"
#include "net/reactor.h"

namespace net {

class Link;

struct ClientSettings {
    double pingIntervalSeconds = 1;
    // Silence from the server for this long is a lost link ("ClientTimeout").
    double timeoutSeconds = 10;
    // From connect() to WELCOME; longer is "ConnectFailed".
    double connectTimeoutSeconds = 10;
    // Trusted certificate authorities for wss:// (PEM file); empty uses the system's bundle.
    std::string caFile;
    // The time source of the heartbeat, the time-outs, the back-off and the shared clock.
    std::shared_ptr<const Clock> clock = steadyClock();
    // Asks the server for a resumable session: a lost link is then mended by reconnecting within
    // timeoutSeconds, and the listener sees nothing of it unless that fails.
    bool resume = true;
    // Silence for this long makes a resumable session give up its link and resume on a new one.
    double resumeAfterSilenceSeconds = 3;
    // One attempt to reconnect and resume may take this long before the next starts.
    double resumeAttemptSeconds = 2;
    // The pause before the first attempt; it doubles after each failed one, up to 1 s.
    double resumeBackoffSeconds = 0.1;
    // Bytes of sent messages kept until the server acknowledges them (and of those queued while
    // resuming). Past it the session ends as a lost link.
    std::size_t maxResendBytes = 1024 * 1024;
    // What the client accepts from a server. Servers may send more than a client may (a room's
    // full state in ROOM_JOINED), so the message bound is wider than the protocol's default.
    Limits limits = [] {
        Limits l;
        l.maxMessageBytes = 1024 * 1024;
        l.maxPropKeys = 1024;
        l.maxRpcArgs = 1024;
        return l;
    }();
};

class ClientCore {
  public:
    ClientCore(ClientSettings settings, Reactor* reactor);
    virtual ~ClientCore();
    ClientCore(const ClientCore&) = delete;
    ClientCore& operator=(const ClientCore&) = delete;

    // Services the connection once per frame: with its own reactor the client polls it here;
    // with a shared reactor its owner polls, and this does nothing more.
    void service();

    // Connected only once WELCOME has come, and still while a lost link is being resumed.
    bool isConnected() const { return phase_ == Phase::Live || phase_ == Phase::Resuming; }
    // True while the link is lost and the client reconnects to resume the session; sends are
    // queued meanwhile. A game may show a small note; the session goes on either way.
    bool isResuming() const { return phase_ == Phase::Resuming; }
    // The user id the server took from the token (empty until WELCOME).
    const std::string& userId() const { return userId_; }
    // Closes the link's socket at once without a word, as a lost network would: a resumable
    // session then resumes on a new link, another ends as a lost link. For fault injection in
    // tools and tests.
    void abortLink();

    // The shared clock: this machine's monotonic seconds plus the estimated offset.
    double serverTime() const;
    double clockOffset() const { return clock_.offset(); }
    const ClientSettings& settings() const { return settings_; }
    Reactor& reactor() { return *reactor_; }

  protected:
    // Starts a connection, ending the current one first (reported as "DisconnectByClient" before
    // anything of the new one). hello holds the HELLO fields, all strings.
    void startConnect(const std::string& url, std::vector<std::string> hello);
    // Ends the connection at the client's wish; the report comes from a later poll.
    void stopByClient();
    // Sends one message while connected (queued while resuming); false (and nothing sent)
    // otherwise.
    bool sendOp(Op op, std::size_t fieldCount, const std::function<void(Writer&)>& fill);
    std::uint64_t lastSentSeq() const { return outSeq_ - 1; }

    // True while this object exists; a listener may destroy the client inside a notification.
    std::weak_ptr<int> aliveToken() const { return alive_; }

    // Hooks for the room and chat clients. handleMessage may throw ProtocolViolation.
    virtual void handleWelcome() = 0;
    virtual void handleMessage(const Reader& message) = 0;
    // The session is over: forget its state now (a new one may already be starting).
    virtual void resetSession() = 0;
    // Tell the listener; called after resetSession, possibly from a later poll.
    virtual void reportDisconnect(DisconnectCause cause) = 0;

  private:
    enum class Phase { Idle, Opening, Live, Resuming };

    double now() const { return settings_.clock->now(); }
    void openLinkTo(std::uint64_t gen);
    void onOpened(std::uint64_t gen);
    void onFrame(std::uint64_t gen, std::string_view bytes, bool text);
    void onResumeFrame(const Reader& message);
    void onLinkEnded(std::uint64_t gen, bool closedByPeer);
    void endSession(DisconnectCause cause);  // Abort now, report now.
    void beginResume();
    void dropLink();
    void armTick();
    // A random share of the ping interval, in [0, 1).
    static double pingPhase();
    void tick();
    void sendRaw(Op op, std::size_t fieldCount, const std::function<void(Writer&)>& fill);
    void forgetResume();

    ClientSettings settings_;
    std::unique_ptr<Reactor> ownReactor_;
    Reactor* reactor_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    struct Timer;
    std::unique_ptr<Timer> timer_;

    std::shared_ptr<Link> link_;
    std::uint64_t gen_ = 0;
    Phase phase_ = Phase::Idle;
    std::string url_;
    std::vector<std::string> hello_;
    std::uint64_t outSeq_ = 1;
    std::uint64_t inSeq_ = 1;
    double startedAt_ = 0;
    double lastHeard_ = 0;
    double lastPing_ = 0;
    std::string userId_;
    ClockEstimate clock_;

    // Resume: the session's id and current secret from the server, the sent messages it has not
    // acknowledged, and the state of the attempts.
    std::string sessionId_;
    std::string secret_;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> unacked_;
    std::size_t unackedBytes_ = 0;
    double nextAttemptAt_ = 0;
    double attemptStartedAt_ = 0;
    double backoff_ = 0;
};

}  // namespace net
