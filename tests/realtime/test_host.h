// The real duelvane-server on an ephemeral loopback port, with settings and tokens for the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tests {

struct HostOptions {
    // Lines added to the [server] section of the server's settings file.
    std::vector<std::string> settings;
    int threads = 2;
    std::string certFile;  // With both set, the server speaks HTTPS and WSS only.
    std::string keyFile;
};

class TestHost {
  public:
    explicit TestHost(HostOptions options = {});
    ~TestHost();
    int port() const;
    // "ws://127.0.0.1:PORT/rooms" and the like (wss:// with TLS).
    std::string url(const std::string& path) const;
    // A real token of this server for a numeric user id, signed with the server's secret; with
    // issuedAt (seconds since the epoch) one from that moment, to make an expired token.
    std::string token(const std::string& userId, std::int64_t issuedAt = 0) const;
    // Ends the server as SIGTERM does; returns its exit status.
    int stop();
    // Kills the server outright, as a crash would.
    void kill();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tests
