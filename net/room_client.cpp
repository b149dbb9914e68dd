// The room client's operations and its mirror of the room state.
#include "net/room_client.h"

#include <algorithm>

namespace net {

// Turns the client's calls into operations sent through ClientCore and keeps a local mirror of the
// lobby and room. A request leaves the mirror as it is until the server's message reaches
// handleMessage(); leave() is the exception and clears the room at once. Cases that change the
// mirror do so before they call the listener, so a callback already sees the new state. inRoom_
// decides whether messages about players, properties and remote calls count, and resetSession()
// clears lobby and room together.
RoomClient::RoomClient(RoomListener* listener, ClientSettings settings, Reactor* reactor)
    : ClientCore(std::move(settings), reactor), listener_(listener) {}

void RoomClient::connect(const std::string& url, const std::string& appId,
                         const std::string& appVersion, const std::string& nick,
                         const std::string& token) {
    nick_ = nick;
    // The token comes first here but last in connect()'s own parameters. All four are strings, so
    // a swapped pair would still compile.
    startConnect(url, {token, appId, appVersion, nick});
}

void RoomClient::disconnect() {
    stopByClient();
}

bool RoomClient::joinLobby() {
    return sendOp(Op::JoinLobby, 0, [](Writer&) {});
}

bool RoomClient::createOrJoin(const std::string& room, const RoomOptions& options) {
    // The count passed to sendOp() matches the values the lambda writes, here the room name and
    // the options; change both together.
    return sendOp(Op::CreateOrJoin, 2, [&](Writer& w) { w.str(room).options(options); });
}

bool RoomClient::join(const std::string& room) {
    return sendOp(Op::Join, 1, [&](Writer& w) { w.str(room); });
}

bool RoomClient::leave() {
    // The server answers LEAVE with nothing; the mirror forgets the room now, and room messages
    // still in flight are dropped below.
    if (!sendOp(Op::Leave, 0, [](Writer&) {}))
        return false;
    // Runs only after a successful send, so a refused leave() keeps the mirror intact. Clearing
    // inRoom_ is what makes later player, property and call messages fall through.
    leaveRoomState();
    return true;
}

bool RoomClient::setOpen(bool open) {
    return sendOp(Op::SetOpen, 1, [&](Writer& w) { w.boolean(open); });
}

bool RoomClient::setProps(const Props& changes) {
    // props_ is not touched here: the change shows in roomProps() once PropsChanged comes back.
    return sendOp(Op::SetProps, 1, [&](Writer& w) { w.props(changes); });
}

bool RoomClient::rpc(const std::string& method, const Args& args) {
    return sendOp(Op::Rpc, 2, [&](Writer& w) { w.str(method).args(args); });
}

void RoomClient::handleWelcome() {
    if (listener_)
        listener_->onConnected();
}

void RoomClient::handleMessage(const Reader& msg) {
    switch (static_cast<Op>(msg.op())) {
        case Op::LobbyJoined:
            inLobby_ = true;
            if (listener_)
                listener_->onLobbyJoined();
            return;
        case Op::RoomJoined: {
            msg.require(6);
            roomName_ = msg.str(0);
            myActor_ = msg.i32(1);
            masterActor_ = msg.i32(2);
            players_ = msg.players(3);
            props_ = msg.props(4);
            options_ = msg.options(5);
            inRoom_ = true;
            if (listener_)
                listener_->onRoomJoined();
            return;
        }
        case Op::JoinFailed: {
            msg.require(2);
            const std::int32_t code = msg.i32(0);
            const std::string text = msg.str(1);
            if (listener_)
                listener_->onJoinFailed(code, text);
            return;
        }
        case Op::PlayerEntered: {
            msg.require(3);
            if (!inRoom_)
                return;
            PlayerInfo p{msg.i32(0), msg.str(1), msg.str(2)};
            players_.push_back(p);
            if (listener_)
                listener_->onPlayerEntered(p);
            return;
        }
        case Op::PlayerLeft: {
            msg.require(2);
            if (!inRoom_)
                return;
            const std::int32_t actor = msg.i32(0);
            masterActor_ = msg.i32(1);
            auto it = std::find_if(players_.begin(), players_.end(),
                                   [&](const PlayerInfo& p) { return p.actor == actor; });
            PlayerInfo gone{actor, "", ""};
            if (it != players_.end()) {
                gone = *it;
                players_.erase(it);
            }
            if (listener_)
                listener_->onPlayerLeft(gone);
            return;
        }
        case Op::PropsChanged: {
            msg.require(1);
            Props changes = msg.props(0);
            if (!inRoom_)
                return;
            // Plain names, not a structured binding: clang 14 cannot capture one in a lambda.
            for (const auto& change : changes) {
                const auto& key = change.first;
                const auto& value = change.second;
                auto it = std::find_if(props_.begin(), props_.end(),
                                       [&](const auto& kv) { return kv.first == key; });
                if (std::holds_alternative<std::monostate>(value)) {
                    if (it != props_.end())
                        props_.erase(it);
                } else if (it != props_.end()) {
                    it->second = value;
                } else {
                    props_.emplace_back(key, value);
                }
            }
            if (listener_)
                listener_->onPropsChanged(changes);
            return;
        }
        case Op::RpcCall: {
            msg.require(3);
            const std::int32_t from = msg.i32(0);
            const std::string method = msg.str(1);
            const Args args = msg.args(2);
            if (!inRoom_)
                return;
            if (listener_)
                listener_->onRpc(from, method, args);
            return;
        }
        case Op::Error: {
            msg.require(2);
            const std::int32_t code = msg.i32(0);
            const std::string text = msg.str(1);
            if (listener_)
                listener_->onError(code, text);
            return;
        }
        default:
            throw ProtocolViolation("unknown op from the room service");
    }
}

void RoomClient::leaveRoomState() {
    // inLobby_ is left alone: inLobby() hides it while in a room, so it reads true again after
    // leaving if the lobby was joined before.
    inRoom_ = false;
    roomName_.clear();
    players_.clear();
    myActor_ = 0;
    masterActor_ = 0;
    props_.clear();
    options_ = {};
}

void RoomClient::resetSession() {
    inLobby_ = false;
    leaveRoomState();
}

void RoomClient::reportDisconnect(DisconnectCause cause) {
    if (listener_)
        listener_->onDisconnected(cause);
}

}  // namespace net
