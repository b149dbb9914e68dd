// A bare WebSocket peer that sends whatever bytes a test gives it, for malformed-input tests.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/codec.h"

namespace tests {

class RawPeer {
  public:
    // receiveBuffer, when not 0, shrinks the socket's receive buffer, so that a peer which does not
    // read backs the server up after a few kilobytes rather than megabytes.
    RawPeer(int port, const std::string& path, int receiveBuffer = 0);
    ~RawPeer();

    void sendBinary(const std::string& bytes);
    void sendText(const std::string& text);
    // Sends HELLO as seq 1 and reads WELCOME; returns its user id (empty when refused).
    std::string hello(const std::string& token, const std::string& appId = "duelvane-rooms",
                      const std::string& extraNick = "raw");
    // Sends HELLO asking for a resumable session; fills the id and the secret from WELCOME and
    // returns the user id (empty when refused).
    std::string helloResumable(const std::string& token, std::string& sessionId,
                               std::string& secret);
    // Sends RESUME (seq 0) and returns the next message: RESUMED or the refusal.
    std::optional<std::string> resume(const std::string& token, const std::string& sessionId,
                                      const std::string& secret, std::uint64_t lastReceived);
    // The next binary message, or nothing when the connection closed or the time ran out.
    std::optional<std::string> read(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Reads until a DISCONNECT comes and returns its cause ("" when none came before the close).
    std::string readDisconnectCause();
    // True once the server has closed the connection.
    bool closed() const { return closed_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool closed_ = false;
};

}  // namespace tests
