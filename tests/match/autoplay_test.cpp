// Whole solo matches played unattended: the lines, the card invariant and replay by seed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "game/match/AutoPlay.h"
#include "game/scenes/SoloAutoplay.h"

namespace game {
namespace {

// Whole solo matches run through RunSoloAutoplay, and both the returned result and the printed
// JSON lines are checked. Equal arguments to Options give equal input, which the comparison of two
// runs depends on. The mini match is read line by line; the classic matches run with printing off,
// so only their result tells how they ended.
SoloAutoplayOptions Options(GAME_TYPE type, std::uint64_t seed) {
    SoloAutoplayOptions o;
    o.type = type;
    o.seed = seed;
    o.catalogue = DUELVANE_SOURCE_DIR "/assets/catalogue/cards.json";
    return o;
}

TEST(Autoplay, SoloMatchPlaysToItsEndAndReplaysBySeed) {
    std::ostringstream first;
    SoloAutoplayResult r = RunSoloAutoplay(Options(GAME_TYPE::MINI, 7), first);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    EXPECT_GT(r.rounds, 0);
    // Every round line keeps both hands at twice the deal; the last line is the result.
    std::istringstream lines(first.str());
    std::string line;
    std::vector<nlohmann::json> parsed;
    while (std::getline(lines, line)) {
        parsed.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(parsed.size(), static_cast<std::size_t>(r.rounds) + 1);
    // The bound leaves out the last line, which holds the result, and adding 1 to i avoids the
    // wrap that size() - 1 would give on an empty list.
    for (std::size_t i = 0; i + 1 < parsed.size(); ++i) {
        const nlohmann::json& round = parsed[i];
        EXPECT_EQ(round["round"], i + 1);
        // Cards change hands but none leaves play, so 3 + 7 is as valid as 5 + 5.
        EXPECT_EQ(round["counts"][0].get<int>() + round["counts"][1].get<int>(), 10);
        EXPECT_TRUE(round["picker"] == "user" || round["picker"] == "computer");
    }
    EXPECT_EQ(parsed.back()["result"], r.result);
    EXPECT_EQ(parsed.back()["end"], r.end);
    std::ostringstream second;
    RunSoloAutoplay(Options(GAME_TYPE::MINI, 7), second);
    // Comparing the full text means that any unseeded choice or wall-clock value in a line would
    // fail here.
    EXPECT_EQ(first.str(), second.str());
}

TEST(Autoplay, ClassicMatchesOfSeveralSeedsEndByCardsOrTime) {
    for (std::uint64_t seed : {1, 2, 3}) {
        std::ostringstream out;
        SoloAutoplayOptions o = Options(GAME_TYPE::CLASSIC, seed);
        o.printLines = false;
        SoloAutoplayResult r = RunSoloAutoplay(o, out);
        ASSERT_EQ(r.exitCode, 0) << r.error;
        EXPECT_TRUE(r.end == "cards" || r.end == "time") << r.end;
        EXPECT_TRUE(out.str().empty());
    }
}

}  // namespace
}  // namespace game
