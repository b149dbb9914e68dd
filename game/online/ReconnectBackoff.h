// The delays between attempts to reconnect a lost link: doubling from a first delay up to a cap,
// each one jittered so that many devices cut off together do not come back together.
#pragma once

#include <algorithm>

namespace game {

class ReconnectBackoff {
  public:
    explicit ReconnectBackoff(double first = 0.5, double cap = 30.0) : first_(first), cap_(cap) {}

    // The delay before the next attempt, in seconds. jitter01 is a uniform draw in [0, 1): the
    // delay lies within a fifth either side of the current step, and never past the cap.
    double Next(double jitter01) {
        const double step = first_ * static_cast<double>(1u << std::min(tries_, 16));
        ++tries_;
        return std::min(cap_, step * (0.8 + 0.4 * std::clamp(jitter01, 0.0, 1.0)));
    }
    // After a successful connect the next loss starts from the first delay again.
    void Reset() { tries_ = 0; }
    int Tries() const { return tries_; }

  private:
    double first_;
    double cap_;
    int tries_ = 0;
};

}  // namespace game
