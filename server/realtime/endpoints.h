// Registers the room and chat services' WebSocket paths with the server's listener.
#pragma once

#include <memory>

#include "server/realtime/service.h"
#include "server/realtime/settings.h"

namespace server {
class UpgradeRegistry;
namespace rooms {
class MatchLedger;
}
}  // namespace server

namespace server::realtime {

// The services behind /rooms and /chat, kept so the server can end their sessions on shutdown.
struct RealtimeServices {
    std::shared_ptr<Service> rooms;
    std::shared_ptr<Service> chat;
    // Tells every session "ServerShutdown" and gives the messages a moment to leave.
    void shutdown();
};

// With a ledger the room service takes its players' names from the directory and referees their
// matches, and the chat service stamps its senders' names; without one neither does.
RealtimeServices registerRealtimeServices(UpgradeRegistry& registry,
                                          const RealtimeSettings& settings, TokenVerifier verifier,
                                          std::shared_ptr<rooms::MatchLedger> ledger = nullptr);

}  // namespace server::realtime
