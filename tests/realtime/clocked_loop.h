// Servicing clients on a clock the test moves by hand, and cutting their links for a span of that
// clock: the pieces a test of lost links needs, whatever it plays over the room service.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "fault_proxy.h"
#include "net/client_core.h"
#include "net/clock.h"

namespace tests {

class ClockedLoop {
  public:
    explicit ClockedLoop(std::shared_ptr<net::ManualClock> clock) : clock_(std::move(clock)) {}
    net::ManualClock& clock() { return *clock_; }
    std::shared_ptr<const net::Clock> source() const { return clock_; }
    void add(net::ClientCore* client) { clients_.push_back(client); }

    // Services the clients for a few real milliseconds without moving the clock.
    void pump(int realMilliseconds = 20);
    // Moves the clock by seconds in steps of step, servicing the clients after each step, so
    // heartbeats go out and come back as they would in real time.
    void advance(double seconds, double step = 0.25);
    // Moves the clock step by step until done holds; false when maxSeconds of it passed first.
    bool until(const std::function<bool()>& done, double maxSeconds, double step = 0.25);
    // Cuts the proxy's links (silently or by a close) for seconds of the clock, then restores it.
    void cutFor(FaultProxy& proxy, bool silent, double seconds);

  private:
    std::shared_ptr<net::ManualClock> clock_;
    std::vector<net::ClientCore*> clients_;
};

}  // namespace tests
