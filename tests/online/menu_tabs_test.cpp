// The menu's standings tabs against the real server, pressed as a player presses them: the league
// tab shows the current league at once, and the leaderboards tab opens on its scopes.
#include <gtest/gtest.h>

#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

constexpr const char* kBoard = "Canvas/MainContainer/LeaderboardTab/LeaderBoardScreen";

class MenuTabs : public OnlineTest {
  protected:
    void Press(DrivenClient& c, const std::string& path) {
        c.Must({{"cmd", "press"}, {"path", path}});
    }
    void Until(DrivenClient& c, const std::string& path, bool active) {
        c.Must({{"cmd", "until"}, {"path", path}, {"active", active}, {"timeout", 10}});
    }
    bool Active(DrivenClient& c, const std::string& path) {
        const json tree = c.Must({{"cmd", "tree"}});
        for (const json& o : tree["objects"])
            if (o["path"] == path)
                return o["active"];
        ADD_FAILURE() << "no " << path;
        return false;
    }
};

TEST_F(MenuTabs, TheLeagueTabShowsTheLeagueAndTheBoardsTabOpensOnItsScopes) {
    StartServices();
    auto a = Client("E1001");
    Press(*a, "Canvas/MainContainer/TabBar/LeagueTab");
    Until(*a, "Canvas/League", true);
    Press(*a, "Canvas/League/LeagueScreen/Close");
    Until(*a, "Canvas/League", false);

    // A board once looked at: the tab, pressed again, shows the scopes.
    Press(*a, "Canvas/MainContainer/TabBar/LeaderboardTab");
    Press(*a, std::string(kBoard) + "/LeaderBoardScreenMain/Varnholt");
    Until(*a, std::string(kBoard) + "/LeaderBoardListingScreen", true);
    // Once by way of the home tab, once by the board's own tab.
    for (bool home : {true, false}) {
        if (home)
            Press(*a, "Canvas/MainContainer/TabBar/HomeTab");
        Press(*a, "Canvas/MainContainer/TabBar/LeaderboardTab");
        Idle(*a, 0.5);
        EXPECT_TRUE(Active(*a, std::string(kBoard) + "/LeaderBoardScreenMain")) << home;
        EXPECT_FALSE(Active(*a, std::string(kBoard) + "/LeaderBoardListingScreen")) << home;
        Press(*a, std::string(kBoard) + "/LeaderBoardScreenMain/Varnholt");
        Until(*a, std::string(kBoard) + "/LeaderBoardListingScreen", true);
    }
}

}  // namespace
}  // namespace testkit
