// The /rooms and /chat upgrade handlers: each hands its connection to a Beast session.
#include "server/realtime/endpoints.h"

#include <chrono>
#include <thread>

#include "server/chat/chat_service.h"
#include "server/http/upgrade_registry.h"
#include "server/realtime/ws_endpoint.h"
#include "server/rooms/room_service.h"

namespace server::realtime {

namespace {

void addService(UpgradeRegistry& registry, const std::string& path, std::shared_ptr<Service> svc) {
    registry.addUpgrade(
        path,
        [svc](PlainStream&& stream, UpgradeRequest&& request) {
            acceptWebSocket(svc, std::move(stream), std::move(request));
        },
        [svc](TlsStream&& stream, UpgradeRequest&& request) {
            acceptWebSocket(svc, std::move(stream), std::move(request));
        });
}

}  // namespace

RealtimeServices registerRealtimeServices(UpgradeRegistry& registry,
                                          const RealtimeSettings& settings, TokenVerifier verifier,
                                          std::shared_ptr<rooms::MatchLedger> ledger) {
    RealtimeServices out;
    out.rooms = std::make_shared<rooms::RoomService>(settings, verifier, ledger);
    out.chat = std::make_shared<chat::ChatService>(settings, verifier, ledger);
    addService(registry, "/rooms", out.rooms);
    addService(registry, "/chat", out.chat);
    return out;
}

void RealtimeServices::shutdown() {
    std::size_t told = 0;
    if (rooms)
        told += rooms->shutdown();
    if (chat)
        told += chat->shutdown();
    // The pool still runs: a short pause lets the DISCONNECT messages reach the clients.
    if (told > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace server::realtime
