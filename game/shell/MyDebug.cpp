// MyDebug: the switch lives in the engine's debug log.
#include "game/shell/MyDebug.h"

#include "engine/log.h"

namespace game {

bool MyDebug::launchDebugOn = false;

void MyDebug::Log(std::string_view text) {
    engine::debug_log(text);
}

void MyDebug::on_start() {
    engine::set_debug_log_enabled(isDebugOn);
}

}  // namespace game
