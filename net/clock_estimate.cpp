// Offset estimate of the shared clock: the sample with the smallest round trip among the last 8.
#include "net/clock_estimate.h"

namespace net {

// Turns heartbeat round trips into an offset between local and server time: samples fill a ring of
// eight, and the offset comes from the fastest one held, or from the rough guess while the ring is
// empty.
void ClockEstimate::reset() {
    *this = ClockEstimate();
}

void ClockEstimate::addSample(double sentAt, double serverTime, double receivedAt) {
    // Assumes the server read its clock midway: sent at 10, received at 10.2 and server time 50
    // give offset 39.9, round trip 0.2.
    samples_[next_] = Sample{serverTime - (sentAt + receivedAt) / 2, receivedAt - sentAt};
    next_ = (next_ + 1) % samples_.size();
    if (count_ < samples_.size())
        ++count_;
}

void ClockEstimate::addRough(double serverTime, double receivedAt) {
    rough_ = true;
    roughOffset_ = serverTime - receivedAt;
}

double ClockEstimate::offset() const {
    if (count_ == 0)
        return roughOffset_;
    std::size_t pick = 0;
    for (std::size_t i = 1; i < count_; ++i)
        if (samples_[i].roundTrip < samples_[pick].roundTrip)
            pick = i;
    return samples_[pick].offset;
}

double ClockEstimate::bestRoundTrip() const {
    if (count_ == 0)
        return -1;
    double rt = samples_[0].roundTrip;
    for (std::size_t i = 1; i < count_; ++i)
        if (samples_[i].roundTrip < rt)
            rt = samples_[i].roundTrip;
    return rt;
}

}  // namespace net
