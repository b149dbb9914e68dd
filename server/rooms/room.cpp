// Room state operations, called with the room's mutex held.
#include "server/rooms/room.h"

#include <algorithm>

namespace server::rooms {

// Fans messages out to a room's members, merges property changes, and copies out the state that a
// joining client is told. A member whose peer has expired is skipped by broadcast but stays in the
// list until it is removed.
void Room::broadcast(const std::shared_ptr<const realtime::Outgoing>& message,
                     std::int32_t except) const {
    for (const Member& m : players) {
        if (m.info.actor == except)
            continue;
        if (auto peer = m.peer.lock())
            peer->send(message);
    }
}

void Room::applyProps(const net::Props& changes) {
    for (const auto& [key, value] : changes) {
        auto it = std::find_if(props.begin(), props.end(),
                               [&](const auto& kv) { return kv.first == key; });
        // Deleting an absent key does nothing. With a=1, b=2, the changes a=nil, a=3 give b=2,
        // a=3: the key returns at the end.
        if (std::holds_alternative<std::monostate>(value)) {
            if (it != props.end())
                props.erase(it);
        } else if (it != props.end()) {
            it->second = value;
        } else {
            props.emplace_back(key, value);
        }
    }
}

net::RoomOptions Room::currentOptions() const {
    net::RoomOptions o = options;
    // The stored options may still hold 0 for "server's limit"; callers get the resolved number.
    o.maxPlayers = capacity;
    return o;
}

std::vector<net::PlayerInfo> Room::playerList() const {
    std::vector<net::PlayerInfo> out;
    out.reserve(players.size());
    for (const Member& m : players)
        out.push_back(m.info);
    return out;
}

}  // namespace server::rooms
