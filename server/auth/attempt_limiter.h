// What the sign-in asks before it goes ahead: a limit of attempts per employee id and per client
// address. One process keeps the windows in memory (LoginLimiter); a cluster's nodes share them.
#pragma once

#include <cstdint>
#include <string>

namespace server {

class AttemptLimiter {
  public:
    virtual ~AttemptLimiter() = default;
    // Counts an attempt at now (seconds) and answers 0 when it may go ahead, otherwise the seconds
    // until one may. employee is empty when the attempt named no plain identifier.
    virtual std::int64_t attempt(const std::string& address, const std::string& employee,
                                 std::int64_t now) = 0;
};

}  // namespace server
