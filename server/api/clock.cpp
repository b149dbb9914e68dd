// The request clock and UTC month arithmetic.
#include "server/api/clock.h"

#include "server/auth/token_service.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace server {

// Supplies the time a request is judged by and turns epoch seconds into UTC months and ISO text.
// With the test header honoured, its value counts only if the whole text parses as an integer, so
// "12x", an empty text or an overflowing number falls back to the system clock. Month values are
// built from seconds by of(), moved by plus(), and printed by the key and day methods, which share
// key() as their prefix.
std::int64_t RequestClock::now(const HttpRequest& request) const {
    if (honourTestHeader_) {
        const std::string text = request.header("x-test-now");
        std::int64_t value = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && ec == std::errc() && ptr == text.data() + text.size())
            return value;
    }
    return TokenService::systemNow();
}

namespace chr = std::chrono;

// Flooring rather than truncating keeps times before 1970 on the right day: -1 falls on 1969-12-31
// and so gives December 1969.
Month Month::of(std::int64_t epochSeconds) {
    const auto day = chr::floor<chr::days>(chr::sys_seconds(chr::seconds(epochSeconds)));
    const chr::year_month_day ymd(day);
    return Month{static_cast<int>(ymd.year()),
                 static_cast<int>(static_cast<unsigned>(ymd.month()))};
}

// Counts months from year 0 with January as 0, so year ends carry over by themselves: December
// 2026 plus 1 is 2026 * 12 + 11 + 1 = 24324, which gives year 2027 and month 1.
Month Month::plus(int months) const {
    int index = year * 12 + (month - 1) + months;
    // Floor division keeps months before year 0 right, should anyone ask for them.
    int y = index >= 0 ? index / 12 : (index - 11) / 12;
    return Month{y, index - y * 12 + 1};
}

int Month::days() const {
    const chr::year_month_day_last last(chr::year(year) / chr::month(static_cast<unsigned>(month)) /
                                        chr::last);
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

std::string Month::key() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d", year, month);
    return buf;
}

std::string Month::firstDay() const {
    return key() + "-01";
}

std::string Month::lastDay() const {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", days());
    return key() + "-" + buf;
}

std::string isoTime(std::int64_t epochSeconds) {
    const chr::sys_seconds t{chr::seconds(epochSeconds)};
    const auto day = chr::floor<chr::days>(t);
    const chr::year_month_day ymd(day);
    // What is left after the floored day is never negative: 90061 seconds is day 1 plus 3661
    // seconds, printed as 1970-01-02T01:01:01Z.
    const chr::hh_mm_ss hms(t - day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

}  // namespace server
