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
    RawPeer(int port, const std::string& path);
    ~RawPeer();

    void sendBinary(const std::string& bytes);
    void sendText(const std::string& text);
    // Sends HELLO as seq 1 and reads WELCOME; returns its user id (empty when refused).
    std::string hello(const std::string& token, const std::string& appId = "duelvane-rooms",
                      const std::string& extraNick = "raw");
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
