// Small services: colours, bold runs, events, random seeding, time formatting, the debug switch.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>

#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/multicast.h"
#include "engine/random.h"
#include "engine/ui.h"

using namespace engine;

namespace {

// Checks several independent services, mostly by comparing results with tables of expected values.
// The random seed and the wall clock are shared by the whole process, so the tests that set them
// also reset them at the end. The last test drives an engine of its own through the real-time loop
// and through simulated time.
TEST(Color, ParsesHexAndRejectsTheRest) {
    EXPECT_EQ(parse_html_color("#0F1B2D"), Color::rgba8(0x0F, 0x1B, 0x2D));
    EXPECT_EQ(parse_html_color("#19c3b1"), Color::rgba8(0x19, 0xC3, 0xB1));
    EXPECT_EQ(parse_html_color("#26262680"), Color::rgba8(38, 38, 38, 128));
    // Covers a missing #, a wrong number of digits, a letter outside hex and a leading space.
    for (const char* bad : {"", "#", "19C3B1", "#19C3B", "#19C3BG", "#19C3B1F", " #19C3B1"})
        EXPECT_FALSE(parse_html_color(bad)) << bad;
    EXPECT_EQ(to_html_color(*parse_html_color("#FFC04C")), "#FFC04C");
}

TEST(BoldRuns, TagsInAnyCaseUnclosedBoldsToTheEnd) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
    };
    // Bold does not nest: in the last case the first closing tag ends it, and neighbouring text of
    // the same weight joins into one run, "ab". Empty runs are left out, and other tags stay as
    // text.
    const Case cases[] = {
        {"plain", {{"plain", false}}},
        {"a <b>b</b> c", {{"a ", false}, {"b", true}, {" c", false}}},
        {"<B>Win</B>!", {{"Win", true}, {"!", false}}},
        {"x <b>to the end", {{"x ", false}, {"to the end", true}}},
        {"stray </b>close", {{"stray close", false}}},
        {"<b></b>", {}},
        {"<i>kept</i> <bold>", {{"<i>kept</i> <bold>", false}}},
        {"<b>a<b>b</b>c", {{"ab", true}, {"c", false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_bold_runs(c.text), c.runs) << c.text;
}

TEST(Multicast, OrderRemovalAndSelfRemovalWhileRunning) {
    Multicast<int> ev;
    std::vector<std::string> seen;
    CallbackId a = ev.add([&](int v) { seen.push_back("a" + std::to_string(v)); });
    ev.add([&](int v) {
        seen.push_back("once" + std::to_string(v));
        // Removing the running handler must not make the invocation skip the next one, so c1 still
        // follows once1.
        ev.remove_current();
    });
    CallbackId c = ev.add([&](int v) { seen.push_back("c" + std::to_string(v)); });
    ev.add([&](int) {
        // Added during an invocation: runs from the next one on.
        ev.add([&](int v) { seen.push_back("new" + std::to_string(v)); });
        // Without this, every invocation would add one more handler.
        ev.remove_current();
    });
    ev.invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "once1", "c1"}));
    seen.clear();
    EXPECT_TRUE(ev.remove(a));
    // The id was already removed, so the second attempt reports false.
    EXPECT_FALSE(ev.remove(a));
    ev.invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"c2", "new2"}));
    seen.clear();
    // A handler that removes a later one stops it from running now.
    Multicast<> ev2;
    CallbackId later = 0;
    // Captures later by reference, because its id is only assigned on the next line.
    ev2.add([&] { ev2.remove(later); });
    later = ev2.add([&] { seen.push_back("later"); });
    ev2.invoke();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ev2.size(), 1u);
    (void)c;
}

TEST(Random, SeedingMakesEveryGeneratorRepeatable) {
    auto draw = [] {
        std::vector<int> v;
        // Made after the seed is set, so even a clock-seeded generator must repeat.
        Rng clock = Rng::clock_seeded();
        for (int i = 0; i < 5; ++i)
            v.push_back(random::range(0, 100));
        for (int i = 0; i < 5; ++i)
            v.push_back(clock.range(-3, 3));
        v.push_back(static_cast<int>(random::uuid().lo & 0xFFFF));
        return v;
    };
    random::seed(1234);
    auto first = draw();
    random::seed(1234);
    EXPECT_EQ(draw(), first);
    random::unseed();
}

TEST(Random, RangeIsHalfOpenAndUuidsAreWellFormed) {
    Rng r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    // The values -2 to 2 all turn up, the upper bound 3 never. The fixed seed keeps the outcome
    // the same on each run.
    EXPECT_EQ(seen.size(), 5u);
    // An empty or reversed range gives its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
    EXPECT_EQ(r.range(5, 1), 5);
    // The span, 2^32 - 1, does not fit a signed 32-bit int.
    EXPECT_EQ(r.range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
    std::string u = random::uuid().str();
    ASSERT_EQ(u.size(), 36u);
    EXPECT_EQ(u[8], '-');
    // The version digit of a random UUID.
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(random::uuid(), random::uuid());
}

TEST(Clock, FormatsLocalTimeTwelveHour) {
    // Local time becomes UTC, so the hour given to timegm below is the hour the formatter prints.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int h, m, s;
        const char* want;
    };
    // Hours 0 and 12 both print as 12 and differ only in AM and PM.
    const Case cases[] = {
        {15, 7, 9, "3:07:09 PM"},
        {0, 0, 0, "12:00:00 AM"},
        {12, 30, 5, "12:30:05 PM"},
        {9, 59, 59, "9:59:59 AM"},
    };
    for (const Case& c : cases) {
        std::tm tm{};
        // Years count from 1900 and months from 0, so month 11 is December.
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 11;
        tm.tm_mday = 23;
        tm.tm_hour = c.h;
        tm.tm_min = c.m;
        tm.tm_sec = c.s;
        auto t = std::chrono::system_clock::from_time_t(timegm(&tm));
        EXPECT_EQ(format_local_time(t, "h:mm:ss tt"), c.want);
        EXPECT_EQ(format_local_time(t, "yyyy-MM-dd HH"),
                  "2026-12-23 " + std::string(c.h < 10 ? "0" : "") + std::to_string(c.h));
    }
}

TEST(Clock, WallClockCanBeReplaced) {
    auto fixed = std::chrono::system_clock::from_time_t(1000);
    set_wall_clock([fixed] { return fixed; });
    EXPECT_EQ(wall_now(), fixed);
    // A null function brings the real clock back.
    set_wall_clock(nullptr);
    EXPECT_NE(wall_now(), fixed);
}

}  // namespace

namespace {

TEST(Clock, RealTimeLoopAndAdvanceRunFramesUntilTold) {
    engine::Engine eng;
    eng.set_target_frame_rate(240);
    int frames = 0;
    double game_time_seen = -1;
    engine::run_realtime(eng, [&] {
        game_time_seen = eng.time();
        // Asked before each frame: three answers of true give three frames, and the fourth call
        // stops the loop.
        return ++frames <= 3;
    });
    EXPECT_EQ(eng.frame_count(), 3u);
    EXPECT_GT(game_time_seen, 0);  // real-time frames advance game time by the real step
    // Simulated time moves in steps of 1/60 s, so 0.5 s takes 30 frames despite the target rate of
    // 240.
    EXPECT_EQ(engine::advance(eng, 0.5), 30);
    EXPECT_EQ(engine::advance(eng, 0.001), 1);  // any positive time runs one frame at least
    eng.request_quit();
    // 3 + 30 + 1 frames; asking to quit runs none.
    EXPECT_EQ(eng.frame_count(), 34u);
    engine::run_fixed(eng, nullptr);  // returns at once: quit was asked
    EXPECT_EQ(eng.frame_count(), 34u);
}

}  // namespace
