// The automation driver's commands of online play.
#pragma once

namespace game {

// Adds "online" (the room connection's state), "join" (joins a room by name, as an accepted
// invitation does) and "host" (creates the room for an opponent, as an invite row's button does).
void RegisterOnlineDriverCommands();

}  // namespace game
