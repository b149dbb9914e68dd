// The room service's session handler and its room registry.
#include "server/rooms/room_service.h"

#include <algorithm>
#include <cstdio>

namespace server::rooms {

namespace {
// Answers of the room service beyond the protocol's own.
constexpr std::int32_t kNotOwnerCode = 11;
constexpr const char* kNotOwner = "Only the room's owner can open or close it.";
constexpr std::int32_t kForfeitCode = 12;
constexpr const char* kForfeit =
    "The match is forfeited: this device sent what the rules do not allow.";
}  // namespace

using net::JoinFailure;
using net::Op;
using realtime::makeOutgoing;

// One session's place in the room service. Its calls run on the session's strand; the room it is
// in is shared with other sessions and touched only under the room's mutex.
class RoomSession final : public realtime::SessionHandler {
  public:
    RoomSession(std::shared_ptr<RoomService> service, std::weak_ptr<realtime::Peer> peer,
                std::string userId, std::string nick)
        : service_(std::move(service)),
          peer_(std::move(peer)),
          userId_(std::move(userId)),
          nick_(std::move(nick)) {}

    void onMessage(const net::Reader& msg) override {
        switch (static_cast<Op>(msg.op())) {
            case Op::JoinLobby:
                inLobby_ = true;
                return reply(makeOutgoing(Op::LobbyJoined, 0, [](net::Writer&) {}));
            case Op::CreateOrJoin: {
                msg.require(2);
                std::string name = msg.str(0);
                net::RoomOptions options = msg.options(1);
                return join(name, &options);
            }
            case Op::Join: {
                msg.require(1);
                return join(msg.str(0), nullptr);
            }
            case Op::Leave:
                if (!room_)
                    return notInRoom();
                return leave();
            case Op::SetProps: {
                msg.require(1);
                net::Props changes = msg.props(0);
                if (!room_)
                    return notInRoom();
                return setProps(changes);
            }
            case Op::SetOpen: {
                msg.require(1);
                const bool open = msg.boolean(0);
                if (!room_)
                    return notInRoom();
                std::lock_guard lock(room_->mutex);
                if (room_->owner != userId_)
                    return error(kNotOwnerCode, kNotOwner);
                room_->options.open = open;
                return;
            }
            case Op::Rpc: {
                msg.require(2);
                std::string method = msg.str(0);
                if (method.size() > service_->settings_.limits.maxMethodBytes)
                    throw net::ProtocolViolation("method name longer than the limit");
                // Checked, then forwarded as the bytes it came in.
                const std::string_view args = msg.rawArgs(1);
                if (!room_)
                    return notInRoom();
                std::unique_lock lock(room_->mutex);
                if (room_->referee) {
                    Referee::Verdict v = room_->referee->onRpc(actor_, method, msg.args(1));
                    if (v.relay) {
                        auto out = makeOutgoing(Op::RpcCall, 3, [&](net::Writer& w) {
                            w.i32(actor_).str(method);
                            if (v.args)
                                w.args(*v.args);
                            else
                                w.encoded(args);
                        });
                        room_->broadcast(out, actor_);
                    }
                    return settle(v, lock);
                }
                auto out = makeOutgoing(Op::RpcCall, 3, [&](net::Writer& w) {
                    w.i32(actor_).str(method).encoded(args);
                });
                room_->broadcast(out, actor_);
                return;
            }
            default:
                throw net::ProtocolViolation("unknown op " + std::to_string(msg.op()));
        }
    }

    // A session that ends inside a room goes through the same steps as a Leave op; otherwise its
    // member entry would keep a seat and perhaps the master role.
    void onClose() override {
        if (room_)
            leave();
    }

    void onPing() override {
        if (!room_)
            return;
        std::unique_lock lock(room_->mutex);
        if (room_->referee)
            settle(room_->referee->onTick(), lock);
    }

    void onRelinked() override {
        if (!room_)
            return;
        // followRoom walks the player list, which other sessions change under this mutex.
        std::lock_guard lock(room_->mutex);
        followRoom(*room_);
    }

  private:
    void reply(const std::shared_ptr<const realtime::Outgoing>& out) {
        // A reply to a session that is already gone is dropped.
        if (auto peer = peer_.lock())
            peer->send(out);
    }

    void error(std::int32_t code, const char* message) {
        reply(makeOutgoing(Op::Error, 2, [&](net::Writer& w) { w.i32(code).str(message); }));
    }

    // Publishes what the referee set, and takes the sender out of the room when it forfeited.
    // Called with the room's lock held; releases it.
    void settle(const Referee::Verdict& v, std::unique_lock<std::mutex>& lock) {
        publish(*room_, v.publish);
        if (!v.why.empty()) {
            // The room's name and the user id are plain letters and digits; the reason is ours.
            std::fprintf(stderr, "duelvane-server: room %s: user %s: refused %s%s\n",
                         room_->name.c_str(), userId_.c_str(), v.why.c_str(),
                         v.forfeit ? ", forfeits" : "");
        }
        lock.unlock();
        if (v.forfeit) {
            error(kForfeitCode, kForfeit);
            leave();
        }
    }

    // Sets properties as the server and tells every player.
    static void publish(Room& room, const net::Props& changes) {
        if (changes.empty())
            return;
        room.applyProps(changes);
        room.broadcast(
            makeOutgoing(Op::PropsChanged, 1, [&](net::Writer& w) { w.props(changes); }));
    }

    void notInRoom() {
        reply(makeOutgoing(Op::Error, 2, [](net::Writer& w) {
            w.i32(static_cast<std::int32_t>(net::ErrorCode::NotInRoom)).str(net::kNotInRoomMessage);
        }));
    }

    void joinFailed(JoinFailure code) {
        reply(makeOutgoing(Op::JoinFailed, 2, [&](net::Writer& w) {
            w.i32(static_cast<std::int32_t>(code)).str(net::joinFailureMessage(code));
        }));
    }

    // Joins a room by name; with options it creates the room when no room has that name.
    void join(const std::string& name, const net::RoomOptions* createOptions) {
        const realtime::RealtimeSettings& st = service_->settings_;
        if (room_)
            return joinFailed(JoinFailure::AlreadyInRoom);
        if (!inLobby_)
            return joinFailed(JoinFailure::NotInLobby);
        if (!net::isValidRoomName(name, st.limits.maxRoomNameChars))
            return joinFailed(JoinFailure::InvalidRoomName);

        std::lock_guard registry(service_->registryMutex_);
        auto it = service_->rooms_.find(name);
        if (it == service_->rooms_.end()) {
            if (!createOptions)
                return joinFailed(JoinFailure::RoomNotFound);
            net::RoomOptions opts = *createOptions;
            auto room = std::make_shared<Room>(name, opts);
            room->capacity = opts.maxPlayers == 0 ? st.maxPlayersPerRoom
                                                  : std::min(opts.maxPlayers, st.maxPlayersPerRoom);
            // A reservation for the creator itself would hold a seat nobody else could take.
            auto& exp = room->options.expectedUsers;
            exp.erase(std::remove(exp.begin(), exp.end(), userId_), exp.end());
            room->owner = userId_;
            room->seats.push_back(userId_);
            for (const std::string& user : exp) {
                if (std::find(room->seats.begin(), room->seats.end(), user) == room->seats.end())
                    room->seats.push_back(user);
            }
            if (service_->ledger_)
                room->referee = std::make_unique<Referee>(service_->ledger_, st.clock);
            std::lock_guard lock(room->mutex);
            service_->rooms_.emplace(name, room);
            enter(*room);
            room_ = room;
            return;
        }
        std::shared_ptr<Room> room = it->second;
        std::lock_guard lock(room->mutex);
        if (!room->options.open)
            return joinFailed(JoinFailure::RoomClosed);
        auto& reserved = room->options.expectedUsers;
        auto seat = std::find(reserved.begin(), reserved.end(), userId_);
        const std::size_t taken = room->players.size() + reserved.size();
        const bool kept =
            std::find(room->seats.begin(), room->seats.end(), userId_) != room->seats.end();
        const bool full = room->players.size() >= static_cast<std::size_t>(room->capacity);
        if (seat != reserved.end()) {
            reserved.erase(seat);  // The expected user takes the seat kept for it.
        } else if (taken >= static_cast<std::size_t>(room->capacity) ||
                   (!kept && room->seats.size() >= static_cast<std::size_t>(room->capacity))) {
            return joinFailed(full ? JoinFailure::RoomFull : JoinFailure::SeatReserved);
        } else if (kept && full) {
            return joinFailed(JoinFailure::RoomFull);
        }
        if (!kept)
            room->seats.push_back(userId_);
        // The second seat fills: the match gets its players and its seed, published before the
        // owner hears of the guest (it deals at once) and in the guest's own view of the room.
        // A match is refereed between two users of the directory (every signed-in player is
        // one); a room of others is a plain room.
        if (room->referee && !room->referee->isSeated() && room->players.size() == 1 &&
            room->players[0].info.userId == room->owner) {
            const Member& owner = room->players[0];
            if (service_->ledger_->nameOf(owner.info.userId) &&
                service_->ledger_->nameOf(userId_)) {
                // A match room holds its two players, whatever size its creator asked for.
                room->capacity = 2;
                publish(*room,
                        room->referee->seated(owner.info.actor, owner.info.userId, owner.info.nick,
                                              room->nextActor, userId_, nick_));
            } else
                room->referee.reset();
        }
        enter(*room);
        room_ = room;
        followRoom(*room);
    }

    // The room's messages go between its members: served by one event loop, they never wake
    // another thread. This session's connection joins the loop of the earliest other member.
    void followRoom(Room& room) {
        auto me = peer_.lock();
        if (!me)
            return;
        for (const Member& m : room.players) {
            if (m.info.actor == actor_)
                continue;
            // A member whose peer has expired is passed over for the next in order of entry.
            if (auto other = m.peer.lock()) {
                me->shareLoopWith(*other);
                return;
            }
        }
    }

    // Adds this session to the room (its mutex held) and tells everyone.
    void enter(Room& room) {
        // Numbers only count up from 1 while the room lives, so a player who leaves and returns
        // gets a new one and late messages can't name the wrong player.
        actor_ = room.nextActor++;
        if (room.players.empty())
            room.masterActor = actor_;
        const net::PlayerInfo me{actor_, userId_, nick_};
        auto entered = makeOutgoing(Op::PlayerEntered, 3, [&](net::Writer& w) {
            w.i32(me.actor).str(me.userId).str(me.nick);
        });
        // Sent before the newcomer is added, so it gets no PlayerEntered for itself; it finds
        // itself in the RoomJoined list instead.
        room.broadcast(entered);
        room.players.push_back(Member{me, peer_});
        const net::RoomOptions opts = room.currentOptions();
        const std::vector<net::PlayerInfo> list = room.playerList();
        // Sent while the room's mutex is still held, so no other session can broadcast to the
        // newcomer ahead of its RoomJoined.
        reply(makeOutgoing(Op::RoomJoined, 6, [&](net::Writer& w) {
            w.str(room.name)
                .i32(actor_)
                .i32(room.masterActor)
                .players(list)
                .props(room.props)
                .options(opts);
        }));
    }

    void leave() {
        std::shared_ptr<Room> room = std::move(room_);
        room_.reset();
        std::lock_guard registry(service_->registryMutex_);
        std::lock_guard lock(room->mutex);
        if (room->referee)
            room->referee->onLeave(actor_);
        auto& ps = room->players;
        ps.erase(std::remove_if(ps.begin(), ps.end(),
                                [&](const Member& m) { return m.info.actor == actor_; }),
                 ps.end());
        if (ps.empty()) {
            service_->rooms_.erase(room->name);
            return;
        }
        // The earliest entered of those left becomes the master.
        if (room->masterActor == actor_)
            room->masterActor = ps.front().info.actor;
        auto left = makeOutgoing(Op::PlayerLeft, 2,
                                 [&](net::Writer& w) { w.i32(actor_).i32(room->masterActor); });
        room->broadcast(left);
    }

    void setProps(const net::Props& asked) {
        std::unique_lock lock(room_->mutex);
        net::Props changes = asked;
        Referee::Verdict v;
        if (room_->referee)
            changes = room_->referee->onProps(actor_, asked, v);
        net::Props before = room_->props;
        room_->applyProps(changes);
        if (room_->props.size() > service_->settings_.limits.maxPropKeys) {
            room_->props = std::move(before);
            throw net::ProtocolViolation("more room property keys than the limit");
        }
        if (!changes.empty() || !room_->referee) {
            auto out = makeOutgoing(Op::PropsChanged, 1, [&](net::Writer& w) { w.props(changes); });
            room_->broadcast(out);
        }
        if (room_->referee)
            settle(v, lock);
    }

    std::shared_ptr<RoomService> service_;
    // Weak, because the session owns this handler and a strong pointer back would keep both alive
    // for good.
    std::weak_ptr<realtime::Peer> peer_;
    const std::string userId_;
    const std::string nick_;
    // Never cleared, so a session that leaves a room can join another without a new JoinLobby.
    bool inLobby_ = false;
    std::shared_ptr<Room> room_;
    // Has meaning only while room_ is set; leave doesn't reset it.
    std::int32_t actor_ = 0;
};

RoomService::RoomService(realtime::RealtimeSettings settings, realtime::TokenVerifier verifier,
                         std::shared_ptr<MatchLedger> ledger)
    : settings_(std::move(settings)), verifier_(std::move(verifier)), ledger_(std::move(ledger)) {}

// Without a verifier, no token yields a user id.
std::optional<std::string> RoomService::verifyToken(std::string_view token) const {
    if (!verifier_)
        return std::nullopt;
    return verifier_(token);
}

std::shared_ptr<realtime::SessionHandler> RoomService::attach(std::weak_ptr<realtime::Peer> peer,
                                                              std::string userId,
                                                              const net::Reader& hello) {
    // The directory's name when it knows the user: a client cannot pass itself off as another.
    std::string nick = hello.str(3);
    if (ledger_) {
        if (auto known = ledger_->nickOf(userId))
            nick = *known;
    }
    return std::make_shared<RoomSession>(shared_from_this(), std::move(peer), std::move(userId),
                                         std::move(nick));
}

std::size_t RoomService::roomCount() const {
    std::lock_guard lock(registryMutex_);
    return rooms_.size();
}

}  // namespace server::rooms
