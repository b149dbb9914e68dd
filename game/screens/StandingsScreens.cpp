// The standings screens in the menu scene's containers.
#include "game/screens/StandingsScreens.h"

#include "game/screens/ArchiveManager.h"
#include "game/screens/BrandListScreen.h"
#include "game/screens/LeaderboardScreen.h"
#include "game/screens/LeagueManager.h"
#include "game/screens/LeagueScreens.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Fills the menu's containers with the standings screens and starts the loading of two of them.
// BuildStandingsScreens clears each container through Emptied, hands it to that screen's builder
// and collects the managers; a null container leaves its pointer null. OpenLeague and OpenArchive
// go through the managers' static ins pointers, not the returned struct, and do nothing while
// those are null.
engine::Object* Emptied(const engine::ObjectRef& container) {
    engine::Object* o = container.get();
    if (o)
        for (engine::Object* child : o->children())
            child->destroy();
    return o;
}

}  // namespace

StandingsScreens BuildStandingsScreens(UIManager& ui, engine::Object* leaderboardTab,
                                       float tabBarHeight, engine::Object* managers) {
    StandingsScreens s;
    // The tab panel goes to its builder as it is, without the emptying that the containers get.
    if (leaderboardTab)
        s.leaderboard = BuildLeaderBoardScreen(leaderboardTab, tabBarHeight);
    if (engine::Object* league = Emptied(ui.leagueContainer))
        s.league = BuildLeagueScreen(league, managers);
    if (engine::Object* archive = Emptied(ui.archiveContainer))
        s.archive = BuildArchiveScreen(archive, managers);
    if (engine::Object* brands = Emptied(ui.brandLogoListContainer))
        s.brands = BuildBrandListScreen(brands);
    return s;
}

void OpenLeague() {
    if (LeagueManager::ins)
        LeagueManager::ins->LoadLeagueTable();
}

void OpenArchive() {
    if (ArchiveManager::ins)
        ArchiveManager::ins->LoadArchiveLeague();
}

}  // namespace game
