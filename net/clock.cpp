// The real monotonic clock behind net::Clock.
#include "net/clock.h"

#include <chrono>

namespace net {

namespace {

// Reads std::chrono::steady_clock as seconds in a double, and lets every caller of the factory
// function share one instance, built on the first call.
class SteadyClock final : public Clock {
  public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

std::shared_ptr<const Clock> steadyClock() {
    static const std::shared_ptr<const Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

}  // namespace net
