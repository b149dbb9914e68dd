// Names of disconnect causes and join failures, and the room-name rule.
#include "net/protocol.h"

#include <array>
#include <utility>

namespace net {

namespace {

// Maps disconnect causes to their wire names and back through this one table, words join failures
// for users and checks room names, keeping no mutable state. A new cause needs a row here and a
// larger array size; without the row, its name reads as "None" and does not parse back.
constexpr std::array<std::pair<DisconnectCause, std::string_view>, 11> kCauses{{
    {DisconnectCause::None, "None"},
    {DisconnectCause::ClientTimeout, "ClientTimeout"},
    {DisconnectCause::ServerTimeout, "ServerTimeout"},
    {DisconnectCause::DisconnectByClient, "DisconnectByClient"},
    {DisconnectCause::DisconnectByServer, "DisconnectByServer"},
    {DisconnectCause::ServerShutdown, "ServerShutdown"},
    {DisconnectCause::ConnectFailed, "ConnectFailed"},
    {DisconnectCause::AuthenticationFailed, "AuthenticationFailed"},
    {DisconnectCause::InvalidAppId, "InvalidAppId"},
    {DisconnectCause::InvalidVersion, "InvalidVersion"},
    {DisconnectCause::ProtocolError, "ProtocolError"},
}};

}  // namespace

std::string_view causeName(DisconnectCause cause) {
    for (const auto& [c, name] : kCauses)
        if (c == cause)
            return name;
    return "None";
}

DisconnectCause causeFromName(std::string_view name) {
    // Matching is exact and skips the None row, so a received "None" or "servertimeout" gives
    // DisconnectByServer, and a parsed cause is never None.
    for (const auto& [c, n] : kCauses)
        if (n == name && c != DisconnectCause::None)
            return c;
    return DisconnectCause::DisconnectByServer;
}

std::string_view joinFailureMessage(JoinFailure code) {
    switch (code) {
        case JoinFailure::RoomNotFound:
            return "Room not found.";
        case JoinFailure::RoomFull:
            return "Room is full.";
        case JoinFailure::RoomClosed:
            return "Room is closed.";
        case JoinFailure::SeatReserved:
            return "This seat is reserved for another player.";
        case JoinFailure::AlreadyInRoom:
            return "Already in a room.";
        case JoinFailure::NotInLobby:
            return "Join the lobby first.";
        case JoinFailure::InvalidRoomName:
            return "Invalid room name.";
    }
    // Reached by a number cast to JoinFailure that has no enumerator, such as 99.
    return "Join failed.";
}

bool isValidRoomName(std::string_view name, std::size_t maxChars) {
    // The size counts bytes: with maxChars 64, 64 pass and 65 fail.
    if (name.empty() || name.size() > maxChars)
        return false;
    for (char c : name) {
        // Explicit ASCII ranges keep the result independent of locale; "room_1" fails at the
        // underscore, and so does any byte of a multi-byte UTF-8 character.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace net
