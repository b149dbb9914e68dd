// One room of the room service: its players, reservations, properties and master, under one lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/value.h"
#include "server/realtime/peer.h"
#include "server/rooms/referee.h"

namespace server::rooms {

struct Member {
    net::PlayerInfo info;
    std::weak_ptr<realtime::Peer> peer;
};

// Every field is guarded by mutex. A room lives while it has players; the service removes it under
// its registry lock in the same step as its last player leaves, so a join never finds a room that
// is being removed (the lock order is registry, then room).
struct Room {
    explicit Room(std::string roomName, net::RoomOptions opts)
        : name(std::move(roomName)), options(std::move(opts)) {}

    std::mutex mutex;
    const std::string name;
    net::RoomOptions options;     // expectedUsers holds the reservations not yet taken.
    std::vector<Member> players;  // In order of entry.
    std::int32_t nextActor = 1;
    std::int32_t masterActor = 0;
    net::Props props;  // In order of first setting.
    int capacity = 0;  // Resolved from max_players and the server's limit.
    // The creator's user id: only the owner opens or closes the room.
    std::string owner;
    // The users a seat is kept for: the creator, the reservations and everyone who has sat in
    // the room. Once they fill the room nobody else takes a seat, also after one of them left.
    std::vector<std::string> seats;
    // The match's referee, when the service has a ledger to record matches in.
    std::unique_ptr<Referee> referee;

    // Sends to every player but the one with actor `except` (0 sends to all).
    void broadcast(const std::shared_ptr<const realtime::Outgoing>& message,
                   std::int32_t except = 0) const;
    // Applies changes in order; a nil value deletes the key.
    void applyProps(const net::Props& changes);
    net::RoomOptions currentOptions() const;
    std::vector<net::PlayerInfo> playerList() const;
};

}  // namespace server::rooms
