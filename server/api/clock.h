// The request clock (settable by tests) and the calendar arithmetic of league months.
#pragma once

#include "server/http/http_types.h"

#include <cstdint>
#include <string>

namespace server {

class RequestClock {
  public:
    explicit RequestClock(bool honourTestHeader) : honourTestHeader_(honourTestHeader) {}
    // Seconds since the epoch: the X-Test-Now header when the test clock is on and the header
    // holds a number, the system clock otherwise.
    [[nodiscard]] std::int64_t now(const HttpRequest& request) const;

  private:
    bool honourTestHeader_;
};

// A calendar month in UTC.
struct Month {
    int year = 1970;
    int month = 1;  // 1 to 12

    static Month of(std::int64_t epochSeconds);
    [[nodiscard]] Month plus(int months) const;
    [[nodiscard]] std::string key() const;       // "2026-12", the store's month key
    [[nodiscard]] std::string firstDay() const;  // "2026-12-01"
    [[nodiscard]] std::string lastDay() const;   // "2026-12-31"
    [[nodiscard]] int days() const;
};

// "2026-12-23T03:30:00Z"
std::string isoTime(std::int64_t epochSeconds);

}  // namespace server
