// ExtendedBehavior: the delayed call on the engine's routine scheduler.
#include "game/backend/ExtendedBehavior.h"

namespace game {

void ExtendedBehavior::Wait(float seconds, std::function<void()> action) {
    // The engine's delayed call is exactly this: a timed wait owned by this behaviour that never
    // completes inside the call and is dropped with the object's routines.
    call_after(seconds, [action = std::move(action)] {
        if (action)
            action();
    });
}

}  // namespace game
