// The settings of the realtime services: limits, time-outs, queue bounds and application ids.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "net/clock.h"
#include "net/protocol.h"

namespace server::realtime {

// The server's real clock: this machine's monotonic seconds counted from the first reading in this
// process, so that a client which forgot the offset of the shared clock is visibly wrong.
std::shared_ptr<const net::Clock> processClock();

struct RealtimeSettings {
    net::Limits limits;
    std::string roomsAppId{net::kDefaultRoomsAppId};
    std::string chatAppId{net::kDefaultChatAppId};
    std::string appVersion{net::kProtocolVersion};
    // Every session reads time from this one source (heartbeat, time-outs, resume windows, the
    // rate limit and server_time), so tests can run them on a clock they move by hand.
    std::shared_ptr<const net::Clock> clock = processClock();
    // A session that sends nothing for this long ends with "ServerTimeout"; a connection that has
    // not said HELLO within it is closed. It is also the window in which a lost link may resume.
    double serverTimeoutSeconds = 10;
    // Messages waiting to be written to one session. A peer that stops reading fills its queue and
    // is closed, so one slow reader never holds memory without bound.
    std::size_t maxQueuedMessages = 512;
    // Bytes one session may hold queued: messages not yet written plus, for a session that can
    // resume, those written but not yet acknowledged (its resend buffer). Past it the session is
    // closed with its cause.
    std::size_t maxSessionQueueBytes = 1024 * 1024;
    // Bytes all sessions of the process may hold queued together. Past it, a session that holds a
    // large share of the total is closed when more is queued to it.
    std::size_t maxTotalQueueBytes = 256 * 1024 * 1024;
    // The running total of queued bytes, shared by every service made from these settings.
    std::shared_ptr<std::atomic<std::size_t>> queuedBytes =
        std::make_shared<std::atomic<std::size_t>>(0);
    // Whether a client may ask for a resumable session.
    bool allowResume = true;
    // The largest room, also for rooms created with max_players 0.
    int maxPlayersPerRoom = 32;
    // Cluster mode: this node's session ids begin with it. A RESUME that reaches this node for
    // a session id of another node's (the node it was on has stopped, so the front sent the link
    // elsewhere) ends as that node's shutdown, which the game shows as such.
    std::string sessionIdPrefix;
    // How long a session that was told DISCONNECT may take to read it before its socket is cut.
    double closeGraceSeconds = 2;
};

}  // namespace server::realtime
