// The sliding-window sign-in limiter.
#include "server/auth/login_limiter.h"

namespace server {

bool LoginLimiter::allow(const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Forget quiet addresses now and then so the table does not grow with every address ever seen.
    if (now - lastSweep_ > window_) {
        for (auto it = attempts_.begin(); it != attempts_.end();) {
            if (it->second.empty() || it->second.back() <= now - window_) {
                it = attempts_.erase(it);
            } else {
                ++it;
            }
        }
        lastSweep_ = now;
    }
    auto& times = attempts_[address];
    while (!times.empty() && times.front() <= now - window_)
        times.pop_front();
    const bool allowed = static_cast<int>(times.size()) < limit_;
    // Keep at most twice the limit: enough to stay locked out, bounded in memory.
    if (static_cast<int>(times.size()) < 2 * limit_)
        times.push_back(now);
    return allowed;
}

}  // namespace server
