// The sliding-window sign-in limiter.
#include "server/auth/login_limiter.h"

#include <algorithm>

namespace server {

std::int64_t LoginLimiter::attempt(const std::string& address, const std::string& employee,
                                   std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Forget quiet keys now and then so the tables do not grow with every key ever seen.
    if (now - lastSweep_ > window_) {
        sweep(employees_, now);
        sweep(addresses_, now);
        lastSweep_ = now;
    }
    const std::int64_t addressWait = wait(addresses_, address, now);
    const std::int64_t employeeWait = employee.empty() ? 0 : wait(employees_, employee, now);
    const bool allowed = addressWait == 0 && employeeWait == 0;
    if (allowed || addressWait > 0)
        count(addresses_, address, now);
    if (!employee.empty() && (allowed || employeeWait > 0))
        count(employees_, employee, now);
    return std::max(addressWait, employeeWait);
}

std::int64_t LoginLimiter::wait(Windows& windows, const std::string& key, std::int64_t now) {
    auto it = windows.times.find(key);
    if (it == windows.times.end())
        return 0;
    auto& times = it->second;
    while (!times.empty() && times.front() <= now - window_)
        times.pop_front();
    const auto size = static_cast<std::ptrdiff_t>(times.size());
    if (size < windows.limit)
        return 0;
    // The count falls below the limit once the attempt that many places back leaves the window.
    const std::int64_t leaves = times[static_cast<std::size_t>(size - windows.limit)] + window_;
    return std::max<std::int64_t>(1, leaves - now);
}

void LoginLimiter::count(Windows& windows, const std::string& key, std::int64_t now) {
    auto& times = windows.times[key];
    // Keep at most twice the limit: enough to stay locked out, bounded in memory.
    if (static_cast<int>(times.size()) >= 2 * windows.limit)
        times.pop_front();
    times.push_back(now);
}

void LoginLimiter::sweep(Windows& windows, std::int64_t now) {
    for (auto it = windows.times.begin(); it != windows.times.end();) {
        if (it->second.empty() || it->second.back() <= now - window_) {
            it = windows.times.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace server
