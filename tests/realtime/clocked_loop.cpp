// The manual-clock servicing loop of the lost-link tests.
#include "clocked_loop.h"

#include <chrono>
#include <thread>

namespace tests {

void ClockedLoop::pump(int realMilliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMilliseconds);
    do {
        for (net::ClientCore* c : clients_)
            c->service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

void ClockedLoop::advance(double seconds, double step) {
    for (double done = 0; done < seconds - 1e-9; done += step) {
        clock_->advance(std::min(step, seconds - done));
        pump();
    }
}

bool ClockedLoop::until(const std::function<bool()>& done, double maxSeconds, double step) {
    for (double moved = 0; moved <= maxSeconds; moved += step) {
        pump();
        if (done())
            return true;
        clock_->advance(step);
    }
    pump();
    return done();
}

void ClockedLoop::cutFor(FaultProxy& proxy, bool silent, double seconds) {
    proxy.cut(silent);
    pump(5);
    advance(seconds);
    proxy.restore();
    pump(5);
}

}  // namespace tests
