// The clients' event loop and monotonic clock.
#include <utility>  // Boost 1.74 needs std::exchange declared first under C++20.

#include "net/reactor.h"

#include <chrono>

#include "net/clock.h"
#include "net/reactor_impl.h"

namespace net {

Reactor::Reactor() : impl_(std::make_unique<Impl>()) {}

Reactor::~Reactor() {
    impl_->guard.reset();
    impl_->io.stop();
}

void Reactor::poll() {
    if (impl_->io.stopped())
        impl_->io.restart();
    impl_->io.poll();
}

void Reactor::runFor(double seconds) {
    if (impl_->io.stopped())
        impl_->io.restart();
    impl_->io.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

double monotonicSeconds() {
    return steadyClock()->now();
}

}  // namespace net
