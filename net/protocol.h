// The realtime wire protocol's constants: operation codes, disconnect causes, error codes, limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace net {

// Operation codes shared by the room and the chat service. The client-to-server codes of the two
// services overlap on purpose (HELLO, PING and BYE have the same numbers on both).
enum class Op : std::uint32_t {
    // Client to server.
    Hello = 1,
    JoinLobby = 2,
    CreateOrJoin = 3,
    Join = 4,
    Leave = 5,
    SetProps = 6,
    SetOpen = 7,
    Rpc = 8,
    Ping = 9,
    Bye = 11,
    Resume = 12,      // In place of HELLO, on a new connection of a session whose link was lost.
    SendPrivate = 2,  // The chat service's second operation.

    // Server to client.
    Welcome = 101,
    LobbyJoined = 102,
    RoomJoined = 103,
    JoinFailed = 104,
    PlayerEntered = 105,
    PlayerLeft = 106,
    PropsChanged = 107,
    RpcCall = 108,
    Pong = 109,
    Error = 110,
    Disconnect = 111,
    Resumed = 112,
    PrivateMessage = 102,  // The chat service's reuse of 102 and 103.
    Sent = 103,
};

// Why a session ended. The names are shown to users, so they never change.
enum class DisconnectCause {
    None,
    ClientTimeout,
    ServerTimeout,
    DisconnectByClient,
    DisconnectByServer,
    ServerShutdown,
    ConnectFailed,
    AuthenticationFailed,
    InvalidAppId,
    InvalidVersion,
    ProtocolError,
};

std::string_view causeName(DisconnectCause cause);
// Reads a cause's name as it came from a server; an unknown name reads as DisconnectByServer.
DisconnectCause causeFromName(std::string_view name);

// The reasons JOIN and CREATE_OR_JOIN fail; the session stays connected.
enum class JoinFailure : std::int32_t {
    RoomNotFound = 1,
    RoomFull = 2,
    RoomClosed = 3,
    SeatReserved = 4,
    AlreadyInRoom = 5,
    NotInLobby = 6,
    InvalidRoomName = 7,
};

std::string_view joinFailureMessage(JoinFailure code);

// The cause a server gives when it refuses a RESUME; the message says why. A client never reports
// it as such: for the game the session was lost, as if no resume had been tried.
inline constexpr std::string_view kResumeRefusedCause = "ResumeRefused";

// Codes of ERROR, an operation refused while the session goes on.
enum class ErrorCode : std::int32_t {
    NotInRoom = 10,
};

inline constexpr std::string_view kNotInRoomMessage = "Not in a room.";
inline constexpr std::string_view kDefaultRoomsAppId = "duelvane-rooms";
inline constexpr std::string_view kDefaultChatAppId = "duelvane-chat";
inline constexpr std::string_view kProtocolVersion = "v1";

// The limits every peer enforces on what it receives. The defaults are the protocol's; servers read
// them from their settings.
struct Limits {
    std::size_t maxMessageBytes = 16 * 1024;
    std::size_t maxStringBytes = 1024;
    std::size_t maxRoomNameChars = 64;
    std::size_t maxPropKeys = 32;
    std::size_t maxPropKeyBytes = 32;
    std::size_t maxMethodBytes = 64;
    std::size_t maxRpcArgs = 16;
    // Messages per second per connection, averaged over rateWindowSeconds; 0 turns the check off.
    double maxMessagesPerSecond = 100;
    double rateWindowSeconds = 5;
};

// True when the name is 1 to maxChars characters of A-Z, a-z and 0-9.
bool isValidRoomName(std::string_view name, std::size_t maxChars);

}  // namespace net
