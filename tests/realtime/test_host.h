// A loopback host for the realtime services inside a test process: listener, upgrade, TLS.
#pragma once

#include <memory>
#include <string>

#include "server/realtime/settings.h"

namespace tests {

struct HostOptions {
    server::realtime::RealtimeSettings settings;
    int threads = 2;
    std::string certFile;  // With both set, the host speaks TLS only.
    std::string keyFile;
};

// Serves /rooms and /chat on an ephemeral 127.0.0.1 port until destroyed. Tokens are checked by
// the services' own verifier, which here accepts "test-token:<user id>".
class TestHost {
  public:
    explicit TestHost(HostOptions options = {});
    ~TestHost();
    unsigned short port() const;
    std::string url(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tests
