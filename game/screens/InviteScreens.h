// The invite screen laid out for the portrait canvas: the scope's title, the online players' rows
// with their invite buttons, and the notice that nobody is online.
#pragma once

#include "engine/object.h"

namespace game {

class PlayerInviteManager;

// A player's row: the initials disc, the name over the organisation, and an invite button.
engine::Template PlayerInviteItemTemplate();

// Builds the invite screen into its container (filling it), and its PlayerInviteManager on the
// managers' object. Back leaves the online match flow.
PlayerInviteManager* BuildInvitePlayerScreen(engine::Object* container, engine::Object* managers);

}  // namespace game
