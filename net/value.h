// The typed values that travel in realtime messages: room properties, remote-call arguments,
// players.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace net {

// A room property value; std::monostate is nil, which deletes the key when it is set.
using PropValue = std::variant<std::monostate, bool, std::int32_t, double, std::string>;
// Property changes in the order they were applied.
using Props = std::vector<std::pair<std::string, PropValue>>;

// A remote-call argument: bool, 32-bit int, string or array of 32-bit ints.
using Arg = std::variant<bool, std::int32_t, std::string, std::vector<std::int32_t>>;
using Args = std::vector<Arg>;

// One player of a room as the room service lists it.
struct PlayerInfo {
    std::int32_t actor = 0;
    std::string userId;
    std::string nick;
    bool operator==(const PlayerInfo&) const = default;
};

// The options of CREATE_OR_JOIN. A max_players of 0 leaves the size to the server's own limit.
struct RoomOptions {
    bool visible = true;
    bool open = true;
    std::int32_t maxPlayers = 0;
    std::vector<std::string> expectedUsers;
    bool operator==(const RoomOptions&) const = default;
};

// Looks a key up in a property list; the last entry of that key wins, as when it was applied.
const PropValue* findProp(const Props& props, const std::string& key);

}  // namespace net
