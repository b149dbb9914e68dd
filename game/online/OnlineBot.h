// OnlineBot: a player of the client's own code for trying online play alone. Signed in like any
// user, it stays online, accepts every invitation after a second or two, plays its turns like the
// computer, leaves the result after a few seconds and waits for the next invitation.
#pragma once

#include <cstddef>
#include <random>

#include "engine/object.h"
#include "engine/routine.h"

namespace game {

class OnlineBot : public engine::Behaviour {
  public:
    double acceptAfterMin = 1.0, acceptAfterMax = 2.0;
    double leaveResultAfter = 4.0;
    double answerMessageAfter = 2.0;

    void on_update() override;

  private:
    engine::Routine AcceptLater();
    engine::Routine LeaveResultLater();
    engine::Routine AnswerMessageLater();
    double Draw(double min, double max);

    std::size_t seenInvitations_ = 0;
    bool busy_ = false;
    std::minstd_rand random_{std::random_device{}()};
};

// Adds an OnlineBot (and the autoplay that plays its turns 2 to 3 s in) that lives across scene
// loads.
void EnableOnlineBot(engine::Engine& e);

}  // namespace game
