// A long scripted session of one signed-in client through the driver, ended by quit: the client
// must come through it and its shutdown without a memory fault.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "http_client.h"
#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;

// The client parses a reply of this many bytes or more on a worker thread while frames go on.
constexpr std::size_t kParsedOffTheFrame = 512 * 1024;

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Session : public OnlineTest {
  protected:
    // One solo match of the type, the user picking attributes in turn, to its result screen and
    // back to the menu.
    void PlaySoloMatch(DrivenClient& c, const std::string& type, int seed) {
        c.Must({{"cmd", "SetGame"}, {"value", "SOLO_PLAY"}});
        c.Must({{"cmd", "SetGameType"}, {"value", type}});
        json state;
        for (int step = 0; step < 400; ++step) {
            state = State(c);
            if (state["result"].value("shown", false))
                break;
            if (state.value("isMyTurn", false))
                c.Send({{"cmd", "pick"}, {"index", (seed + step) % 6}});
            c.Must({{"cmd", "advance"}, {"seconds", 1}});
        }
        ASSERT_TRUE(state["result"].value("shown", false)) << state.dump();
        c.Must({{"cmd", "advance"}, {"seconds", 1}});
        c.Must({{"cmd", "press"}, {"path", "Canvas/WinLose/HomeButton"}});
        c.Must({{"cmd", "advance"}, {"seconds", 1}});
    }
};

// A catalogue whose card-list reply is long enough to be parsed off the frame (a large
// operator's), then tabs, the gallery, the standings and matches, then quit.
TEST_F(Session, ALongSessionWithALargeCatalogueEndsCleanly) {
    constexpr int kCards = 2000;
    StartServices({.cards = kCards});
    const Reply list = postForm(server->baseUrl() + "/v1/api/cardlist", {});
    ASSERT_EQ(list.status, 200);
    ASSERT_GE(list.body.size(), kParsedOffTheFrame) << "the reply must take the worker's path";

    auto c = Client("E1001", {"--seed", "3"});
    ASSERT_FALSE(HasFailure()) << "the menu did not open";
    EXPECT_EQ(c->Must({{"cmd", "catalogue"}})["cards"].size(), static_cast<std::size_t>(kCards));
    c->Send({{"cmd", "press"}, {"path", "Canvas/Disclaimer/Panel/OkButton"}});

    const std::string tabs = "Canvas/MainContainer/TabBar/";
    const std::string board = "Canvas/MainContainer/LeaderboardTab/LeaderBoardScreen/";
    for (int round = 0; round < 2; ++round) {
        for (const char* tab :
             {"LeaderboardTab", "LeagueTab", "CardsTab", "ProfileTab", "HomeTab"}) {
            c->Must({{"cmd", "press"}, {"path", tabs + tab}});
            c->Must({{"cmd", "advance"}, {"seconds", 0.5}});
        }
        c->Must({{"cmd", "press"}, {"path", tabs + "LeaderboardTab"}});
        c->Must({{"cmd", "press"}, {"path", board + "LeaderBoardScreenMain/SoloPlay"}});
        c->Must({{"cmd", "advance"}, {"seconds", 1}});
        c->Must({{"cmd", "press"}, {"path", board + "LeaderBoardListingScreen/Back"}});
        c->Must({{"cmd", "press"}, {"path", tabs + "HomeTab"}});
        PlaySoloMatch(*c, "MINI", round);
        if (HasFailure())
            break;
    }

    const int status = c->Quit();
    const std::string log = ReadAll(c->errFile());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the client ended with status " << status;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log.substr(0, 4000);
}

}  // namespace
}  // namespace testkit
