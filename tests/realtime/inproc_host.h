// The room and chat services inside the test process on a loopback port, with the settings a test
// picks (a manual clock among them), so a test can move time by hand and look at a service's state.
#pragma once

#include <memory>
#include <string>

#include "server/chat/chat_service.h"
#include "server/realtime/settings.h"
#include "server/rooms/room_service.h"

namespace tests {

class InProcessHost {
  public:
    // With loopEach, every thread runs an event loop of its own and the loops take new connections
    // in turn, as the server's listener has them (a room's members then meet on different loops
    // and one of them moves); otherwise the threads share one loop.
    explicit InProcessHost(server::realtime::RealtimeSettings settings, int threads = 2,
                           bool loopEach = false);
    ~InProcessHost();
    int port() const;
    std::string url(const std::string& path) const;
    // A real signed token for a numeric user id, as the server's sign-in issues.
    std::string token(const std::string& userId) const;
    server::rooms::RoomService& rooms();
    server::chat::ChatService& chat();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tests
