// MyDebug: the debug log switch of the game, copied from isDebugOn when the debug object starts.
#pragma once

#include <string_view>

#include "engine/object.h"

namespace game {

// Sits on one object of the scene. Until that object starts, MyDebug::Log writes nothing; from
// its first frame on, Log writes exactly when isDebugOn was set. The plain log and the error log
// are not affected.
class MyDebug : public engine::Behaviour {
  public:
    bool isDebugOn = false;
    // The value the scene gives isDebugOn: the client's --debug flag.
    static bool launchDebugOn;

    static void Log(std::string_view text);

    void on_start() override;
};

}  // namespace game
