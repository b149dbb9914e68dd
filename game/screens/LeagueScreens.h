// The current league and the league archive laid out for the portrait canvas, with the row,
// month heading and league block templates.
#pragma once

#include "engine/object.h"

namespace game {

class LeagueManager;
class ArchiveManager;

// A league table row (PlayerLeagueItem) with its rank disc, name, organisation and points.
engine::Template PlayerLeagueItemTemplate();
// A month heading of the archive; its first child carries the text.
engine::Template ArchiveTimeTemplate();
// A league block of the archive (LeagueElementArchive): the tier band, then the rows.
engine::Template ArchiveElementTemplate();

// Builds the league screen into its container (filling it) with its LeagueManager. Its close
// button hides the container; its "Past leagues" button opens the archive. The manager goes on
// managerHost, an object that is active from the start (a behaviour registers itself in its
// static field only once its object is active, and the container starts hidden); without one it
// goes on the screen.
LeagueManager* BuildLeagueScreen(engine::Object* container, engine::Object* managerHost = nullptr);
// Builds the archive screen into its container with its ArchiveManager (on managerHost, as
// above); the back button hides the container.
ArchiveManager* BuildArchiveScreen(engine::Object* container,
                                   engine::Object* managerHost = nullptr);

}  // namespace game
