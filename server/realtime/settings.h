// The settings of the realtime services: limits, time-outs, queue bounds and application ids.
#pragma once

#include <cstddef>
#include <string>

#include "net/protocol.h"

namespace server::realtime {

struct RealtimeSettings {
    net::Limits limits;
    std::string roomsAppId{net::kDefaultRoomsAppId};
    std::string chatAppId{net::kDefaultChatAppId};
    std::string appVersion{net::kProtocolVersion};
    // A session that sends nothing for this long ends with "ServerTimeout"; a connection that has
    // not said HELLO within it is closed.
    double serverTimeoutSeconds = 10;
    // Messages waiting to be written to one session. A peer that stops reading fills its queue and
    // is dropped, so one slow reader never holds memory without bound.
    std::size_t maxQueuedMessages = 512;
    // The largest room, also for rooms created with max_players 0.
    int maxPlayersPerRoom = 32;
    // How long a session that was told DISCONNECT may take to read it before its socket is cut.
    double closeGraceSeconds = 2;
};

}  // namespace server::realtime
