// Where private messages go when the chat service is one node of several: the relay numbers a
// message on its channel once for the whole cluster and hands it to every node that holds a
// connection of its sender or recipient. Without a relay the service delivers in memory.
#pragma once

#include <functional>
#include <string>

namespace server::chat {

class ChatRelay {
  public:
    virtual ~ChatRelay() = default;
    // The user's first connection on this node opened, or its last one closed; in that order for
    // one user, from any thread.
    virtual void userOnline(const std::string& userId) = 0;
    virtual void userOffline(const std::string& userId) = 0;
    // Sends a message; done runs once, on any thread, with whether the recipient has a connection
    // somewhere. Messages of one sender are numbered and delivered in the order sent.
    virtual void send(const std::string& from, const std::string& to, const std::string& text,
                      std::function<void(bool delivered)> done) = 0;
};

}  // namespace server::chat
