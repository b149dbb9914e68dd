// The estimate of the server's clock from heartbeat round trips.
#pragma once

#include <array>
#include <cstddef>

namespace net {

// Keeps the last eight samples and trusts the one with the smallest round trip: queueing delay
// only ever adds to a round trip, so the fastest sample is the least skewed.
class ClockEstimate {
  public:
    void reset();
    // A PONG that echoed sentAt (local seconds), carried serverTime, and arrived at receivedAt.
    void addSample(double sentAt, double serverTime, double receivedAt);
    // A first guess from WELCOME, used until a PONG has come (its round trip counts as unknown).
    void addRough(double serverTime, double receivedAt);
    bool hasSample() const { return count_ > 0 || rough_; }
    // server time = local monotonic time + offset.
    double offset() const;
    double bestRoundTrip() const;

  private:
    struct Sample {
        double offset = 0;
        double roundTrip = 0;
    };
    std::array<Sample, 8> samples_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    bool rough_ = false;
    double roughOffset_ = 0;
};

}  // namespace net
