// A TCP relay between a client and the server that a test can cut, to inject a lost link at any
// step of a session.
#pragma once

#include <memory>
#include <string>

namespace tests {

class FaultProxy {
  public:
    // Relays 127.0.0.1:port() to 127.0.0.1:targetPort on a thread of its own.
    explicit FaultProxy(int targetPort);
    ~FaultProxy();
    int port() const;
    std::string url(const std::string& path) const;

    // From now on bytes are swallowed in both directions while the sockets stay open: a link that
    // died without a word, as a phone that lost its network.
    void blackhole();
    // Closes every relayed connection at once (both ends see the socket close).
    void reset();
    // Accepts connections but never connects them onward: a server that never answers.
    void stall();
    // Cuts every relayed link for good, silently (bytes swallowed, sockets left open) or by
    // closing both ends; until restore(), new connections fare the same (swallowed, or closed at
    // once). A link that was cut stays dead after restore(), as a phone's old connection does.
    void cut(bool silent);
    void restore();
    // Relays later connections to another port (a restarted server).
    void retarget(int targetPort);
    // Lets the server's answer to the upgrade through and cuts the link right after it (silently
    // or by closing), so the session's first message never arrives.
    void cutAfterHandshake(bool silent);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tests
