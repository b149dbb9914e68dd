// The monotonic time source of the realtime sessions, injected so that tests can move it by hand.
#pragma once

#include <atomic>
#include <memory>

namespace net {

// Seconds on a monotonic clock. Heartbeats, time-outs, back-off and the shared clock of both the
// clients and the server read time only through one of these, never a game clock that may run
// fast or stop.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

// The real monotonic clock of this machine (the same reading as monotonicSeconds()).
std::shared_ptr<const Clock> steadyClock();

// A clock that stands still until a test moves it; safe to read and move from any thread.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double start = 1000) : now_(start) {}
    double now() const override { return now_.load(); }
    void advance(double seconds) {
        double cur = now_.load();
        while (!now_.compare_exchange_weak(cur, cur + seconds)) {
        }
    }

  private:
    std::atomic<double> now_;
};

}  // namespace net
