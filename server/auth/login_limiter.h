// Limits sign-in attempts per employee id and per client address, each in a sliding window.
#pragma once

#include "server/auth/attempt_limiter.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class LoginLimiter final : public AttemptLimiter {
  public:
    // At most perEmployee attempts for one employee id and perAddress attempts from one address
    // in any window of windowSeconds.
    LoginLimiter(int perEmployee, int perAddress, int windowSeconds)
        : employees_(perEmployee), addresses_(perAddress), window_(windowSeconds) {}

    [[nodiscard]] int perEmployee() const { return employees_.limit; }
    [[nodiscard]] int perAddress() const { return addresses_.limit; }
    [[nodiscard]] std::int64_t windowSeconds() const { return window_; }

    // Counts an attempt at now (seconds) and answers 0 when it may go ahead, otherwise the seconds
    // until one may. employee is empty when the attempt named no plain identifier: it then counts
    // against its address only. An attempt that goes ahead counts against both; a refused one
    // only where it was refused, so hammering stays locked out while the colleagues behind the
    // same address keep their allowance.
    std::int64_t attempt(const std::string& address, const std::string& employee,
                         std::int64_t now) override;

  private:
    // Attempt times per key within the window, oldest first.
    struct Windows {
        explicit Windows(int limit) : limit(limit) {}
        int limit;
        std::unordered_map<std::string, std::deque<std::int64_t>> times;
    };
    // Seconds until key may try again (0: now), after dropping the times that left the window.
    std::int64_t wait(Windows& windows, const std::string& key, std::int64_t now);
    void count(Windows& windows, const std::string& key, std::int64_t now);
    void sweep(Windows& windows, std::int64_t now);

    Windows employees_;
    Windows addresses_;
    std::int64_t window_;
    std::mutex mutex_;
    std::int64_t lastSweep_ = 0;
};

}  // namespace server
