// The room service: lobby, named rooms with reserved seats, properties, remote calls, master.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/realtime/service.h"
#include "server/rooms/match_ledger.h"
#include "server/rooms/room.h"

namespace server::rooms {

class RoomService final : public realtime::Service,
                          public std::enable_shared_from_this<RoomService> {
  public:
    // With a ledger the players' nick names come from the directory and every two-player room's
    // match is refereed and recorded.
    RoomService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier,
                std::shared_ptr<MatchLedger> ledger = nullptr);

    const realtime::RealtimeSettings& settings() const override { return settings_; }
    const std::string& appId() const override { return settings_.roomsAppId; }
    // attach reads HELLO field 3, so this can't drop below 4.
    std::size_t helloFields() const override { return 4; }
    std::optional<std::string> verifyToken(std::string_view token) const override;
    std::shared_ptr<realtime::SessionHandler> attach(std::weak_ptr<realtime::Peer> peer,
                                                     std::string userId,
                                                     const net::Reader& hello) override;
    std::size_t roomCount() const;

  private:
    friend class RoomSession;

    realtime::RealtimeSettings settings_;
    realtime::TokenVerifier verifier_;
    std::shared_ptr<MatchLedger> ledger_;
    mutable std::mutex registryMutex_;
    std::unordered_map<std::string, std::shared_ptr<Room>> rooms_;
};

}  // namespace server::rooms
