// Whole solo matches played unattended: the lines, the card invariant and replay by seed.
#include <gtest/gtest.h>

#include <sstream>

#include "game/match/AutoPlay.h"

namespace game {
namespace {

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
    std::cout << first.str();
    std::ostringstream second;
    RunSoloAutoplay(Options(GAME_TYPE::MINI, 7), second);
    EXPECT_EQ(first.str(), second.str());
}

}  // namespace
}  // namespace game
