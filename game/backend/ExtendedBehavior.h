// ExtendedBehavior: the common base behaviour of the game's managers (delayed calls, pictures).
#pragma once

#include <chrono>
#include <functional>

#include "engine/object.h"

namespace game {

// The base of AllCardsManager, APIManager, BrandListManager, CardDataElement, GamePlayManager,
// Player and UserProfileManager. Everything it starts runs as a routine of this behaviour, so it
// ends when the object is destroyed or deactivated, or when its routines are stopped.
class ExtendedBehavior : public engine::Behaviour {
  public:
    // Runs action once, after `seconds` of game time, on the first frame at which that time has
    // passed. Every call is independent: a second call neither cancels nor replaces the first.
    // A time of 0 or less still runs the action on a later frame, never within this call. The
    // action never runs if this object is destroyed or deactivated first, or its routines are
    // stopped.
    void Wait(float seconds, std::function<void()> action);

    // Picture downloads (LoadImage, LoadAllImage) come with the web requests; they add their
    // declarations here and keep their totals in the fields below.
    float totalSize = 0;  // kibibytes downloaded by all batches of this object so far
    float totalTime = 0;  // milliseconds spent on the downloads of all batches so far
    std::chrono::system_clock::time_point time1{};  // when the current download of a batch began
};

}  // namespace game
