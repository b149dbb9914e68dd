// The event loop the realtime clients run on, serviced by its owner once per frame.
#pragma once

#include <memory>

namespace net {

// Owns an I/O context that never runs out of work, so that poll() keeps servicing connections
// made later. Everything the clients report happens inside poll() or runFor(), on the calling
// thread.
class Reactor {
  public:
    Reactor();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    // Runs every handler that is ready and returns at once.
    void poll();
    // Runs handlers for up to the given time; for tools and tests that have no frame loop.
    void runFor(double seconds);

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

// The client's monotonic clock in seconds: heartbeats, time-outs and the shared clock use it,
// never a game clock that may run fast or stop.
double monotonicSeconds();

}  // namespace net
