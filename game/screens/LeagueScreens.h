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
// button hides the container; its "Past leagues" button opens the archive.
LeagueManager* BuildLeagueScreen(engine::Object* container);
// Builds the archive screen into its container with its ArchiveManager; the back button hides
// the container.
ArchiveManager* BuildArchiveScreen(engine::Object* container);

}  // namespace game
