// Places the four standings screens in the menu scene: the leaderboards in their tab panel, and
// the current league, the league archive and the brand list in UIManager's containers.
#pragma once

#include "engine/object.h"

namespace game {

class ArchiveManager;
class BrandListManager;
class LeaderBoardManager;
class LeagueManager;
class UIManager;

struct StandingsScreens {
    LeaderBoardManager* leaderboard = nullptr;
    LeagueManager* league = nullptr;
    ArchiveManager* archive = nullptr;
    BrandListManager* brands = nullptr;
};

// Builds the screens inside the scene's build scope. leaderboardTab is the tab panel of the
// leaderboards (tabBarHeight is left free at its bottom for the tab bar); the league, archive and
// brand containers come from ui and are emptied of any stand-in content first. Any of them may
// be missing, and its screen is then left out. The league and archive managers, which menu
// controls reach through their static fields, go on managers, an object active from the start.
StandingsScreens BuildStandingsScreens(UIManager& ui, engine::Object* leaderboardTab,
                                       float tabBarHeight, engine::Object* managers);

// What a menu control does to open the league (the league shows itself when its reply is in) and
// the archive.
void OpenLeague();
void OpenArchive();

}  // namespace game
