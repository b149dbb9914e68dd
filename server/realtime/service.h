// The interface between the realtime session machinery and one service (rooms or chat).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/codec.h"
#include "server/realtime/peer.h"
#include "server/realtime/session_directory.h"
#include "server/realtime/settings.h"

namespace server::realtime {

// The service's state for one authenticated session. Calls for one session never overlap (the
// session's own lock is held); the handler guards whatever it shares with others. A session that
// loses its link and resumes keeps its handler: the service never sees the link change.
class SessionHandler {
  public:
    virtual ~SessionHandler() = default;
    // A message other than HELLO, PING and BYE. Throwing net::ProtocolViolation ends the session
    // with "ProtocolError".
    virtual void onMessage(const net::Reader& message) = 0;
    // The session ended (BYE, time-out, disconnect, protocol error, dropped); called once.
    virtual void onClose() = 0;
    // A resume moved the session to a new connection, which may be on another event loop than
    // the sessions it talks to (see Peer::shareLoopWith).
    virtual void onRelinked() {}
    // A PING arrived (once a second from a live client): a moment for time-driven work.
    virtual void onPing() {}
};

// Verifies a token and returns the user id it names, or nothing when it is not valid.
using TokenVerifier = std::function<std::optional<std::string>(std::string_view token)>;

class Service {
  public:
    virtual ~Service() = default;
    virtual const RealtimeSettings& settings() const = 0;
    virtual const std::string& appId() const = 0;
    // The number of HELLO fields this service reads (the room service adds the nick name); an
    // optional field after them asks for a resumable session.
    virtual std::size_t helloFields() const = 0;
    virtual std::optional<std::string> verifyToken(std::string_view token) const = 0;
    // Called after WELCOME was queued; the returned handler receives the session's messages.
    virtual std::shared_ptr<SessionHandler> attach(std::weak_ptr<Peer> peer, std::string userId,
                                                   const net::Reader& hello) = 0;

    // Every welcomed session that has not ended, kept by the sessions themselves.
    SessionDirectory& sessions() { return sessions_; }
    const SessionDirectory& sessions() const { return sessions_; }
    // Tells every session "ServerShutdown"; returns how many sessions there were.
    std::size_t shutdown() {
        return sessions_.disconnectAll(net::DisconnectCause::ServerShutdown,
                                       "the server is stopping");
    }

  private:
    SessionDirectory sessions_;
};

}  // namespace server::realtime
