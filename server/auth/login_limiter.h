// Limits sign-in attempts per client address in a sliding window.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class LoginLimiter {
  public:
    LoginLimiter(int limit, int windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // Counts an attempt from address at now (seconds) and says whether it may go ahead: at most
    // limit attempts in any window of windowSeconds. Refused attempts count too, so hammering
    // keeps the address locked out.
    bool allow(const std::string& address, std::int64_t now);

  private:
    int limit_;
    std::int64_t window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> attempts_;
    std::int64_t lastSweep_ = 0;
};

}  // namespace server
