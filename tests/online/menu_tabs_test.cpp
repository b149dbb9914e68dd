// The menu's standings tabs against the real server, pressed as a player presses them: the league
// tab shows the current league at once.
#include <gtest/gtest.h>

#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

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

TEST_F(MenuTabs, TheLeagueTabShowsTheLeague) {
    StartServices();
    auto a = Client("E1001");
    Press(*a, "Canvas/MainContainer/TabBar/LeagueTab");
    Until(*a, "Canvas/League", true);
    Press(*a, "Canvas/League/LeagueScreen/Close");
    Until(*a, "Canvas/League", false);
}

}  // namespace
}  // namespace testkit
