// The match commands of the automation driver, answered line by line as the client does.
#include <nlohmann/json.hpp>

#include "engine/driver.h"
#include "game/match/MatchDriver.h"
#include "game/scenes/MatchApp.h"
#include "match_fixture.h"

namespace game::testing {
namespace {

// Commands go to the driver as JSON lines and the parsed answers are checked, on top of the scene
// and small catalogue of MatchTest. A match needs SetGame, then SetGameType, then enough advance
// for the deal to end before a pick is accepted. The state answer is a snapshot, so it is
// requested again after every step that changes the match.
class Driving : public MatchTest {
  protected:
    void SetUp() override {
        MatchTest::SetUp();
        RegisterMatchDriverCommands();
    }
    nlohmann::json Send(const std::string& line) {
        return nlohmann::json::parse(driver.handle_line(line));
    }
    // The base class is constructed first and destroyed last, so eng exists for the driver's whole
    // life.
    engine::Driver driver{eng};
};

TEST_F(Driving, AMatchIsChosenPickedAndReadBack) {
    EXPECT_EQ(Send(R"({"cmd":"SetGame","value":"SOLO_PLAY"})")["ok"], true);
    EXPECT_EQ(Send(R"({"cmd":"pick","index":0})")["ok"], false) << "no cards yet";
    // Enumerations are accepted by name, as in SetGame above, or by number, as here: 1 is MINI.
    nlohmann::json type = Send(R"({"cmd":"SetGameType","value":1})");
    EXPECT_EQ(type["game_type"], "MINI");
    Send(R"({"cmd":"advance","seconds":1.5})");

    nlohmann::json s = Send(R"({"cmd":"state"})");
    EXPECT_EQ(s["gameState"], "PLAY");
    EXPECT_EQ(s["game"], "SOLO_PLAY");
    EXPECT_EQ(s["game_type"], "MINI");
    EXPECT_EQ(s["score"], 25);
    EXPECT_EQ(s["isMyTurn"], true);
    EXPECT_EQ(s["myPlayer"]["hand"].size(), 2u);
    EXPECT_EQ(s["myPlayer"]["playerCardLeft"], 2);
    EXPECT_EQ(s["opponentPlayer"]["name"], "Computer");
    EXPECT_EQ(s["roundPopUp"]["shown"], false);
    EXPECT_EQ(s["result"]["shown"], false);
    // The hand lists cards bottom to top, so the last identifier is the card in play.
    int top = s["myPlayer"]["hand"].back();

    nlohmann::json picked = Send(R"({"cmd":"pick","index":3})");
    ASSERT_EQ(picked["ok"], true) << picked.dump();
    EXPECT_EQ(Send(R"({"cmd":"pick","index":3})")["ok"], false) << "one pick per turn";
    s = Send(R"({"cmd":"state"})");
    EXPECT_EQ(s["roundPopUp"]["shown"], true);
    EXPECT_EQ(s["roundPopUp"]["type"], "STAT TYPE : HIGHER WINS");
    EXPECT_NE(s["roundPopUp"]["text"].get<std::string>().find("Battery: "), std::string::npos);
    EXPECT_EQ(s["timers"]["round"], "0:08");  // the timer stopped at the pick
    Send(R"({"cmd":"advance","seconds":3})");
    s = Send(R"({"cmd":"state"})");
    int total = static_cast<int>(s["myPlayer"]["hand"].size() + s["opponentPlayer"]["hand"].size());
    // The deal is not fixed here, so either side may win; only the sum of two hands of two is
    // certain.
    EXPECT_EQ(total, 4);
    EXPECT_EQ(s["round"], 1);
    // This holds for every outcome: a win or a draw sends the card to the bottom, and a loss hands
    // it over.
    EXPECT_NE(s["myPlayer"]["hand"].back(), top);
}

TEST_F(Driving, BadArgumentsAnswerErrors) {
    // The cases are a number that is not accepted, a missing value, an unknown name, text instead
    // of an index, and an index one past the last attribute, 5.
    for (const char* line : {R"({"cmd":"SetGame","value":0})", R"({"cmd":"SetGame"})",
                             R"({"cmd":"SetGameType","value":"LONG"})",
                             R"({"cmd":"pick","index":"two"})", R"({"cmd":"pick","index":6})"}) {
        nlohmann::json a = Send(line);
        EXPECT_EQ(a["ok"], false) << line;
        EXPECT_TRUE(a.contains("error")) << line;
    }
}

}  // namespace
}  // namespace game::testing
