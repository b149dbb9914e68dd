// The invite screen laid out for the portrait canvas: the scope's title, the online players' rows
// with their invite buttons, and the notice that nobody is online; and beside it the list of
// invitations received.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class PlayerInviteManager;
class UIManager;

// A player's row: the initials disc, the name over the organisation, and an invite button.
engine::Template PlayerInviteItemTemplate();

// Builds the invite screen into its container (filling it), and its PlayerInviteManager on the
// managers' object. Back leaves the online match flow.
PlayerInviteManager* BuildInvitePlayerScreen(engine::Object* container, engine::Object* managers);

// The invitations received, under canvas: the bell opens the list; rows are made from the
// template, the newest on top, under the screen's caption and title, with a notice while there
// are none. Registered with the UIManager's fields; opening it clears the bell's badge.
engine::Object* BuildInvitationList(engine::Object* canvas, UIManager& ui, engine::Button* bell);

}  // namespace game
