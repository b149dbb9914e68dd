// Session resume in a whole online match: each device's room link runs through a cuttable relay.
// Cut silently or by a close, on the active or the waiting device's side, at points of a round,
// the match goes on and ends as the same seeded match with no cut, played alongside by two other
// players on the same server. A cut past the time-out, and a flapping link.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <ostream>
#include <thread>

#include "fault_proxy.h"
#include "online_fixture.h"

namespace testkit {
namespace {

using nlohmann::json;
using tests::FaultProxy;

// Where in a round the link goes: as the pick's messages leave, while the cards move, or as the
// round ends and the next turn's timer properties are set.
enum class Point { Pick, Moves, RoundEnd };
// Whose link: the device that picks this round, or the other.
enum class Whose { Active, Waiting };

struct Cut {
    Point point;
    Whose whose;
    bool silent;
};

std::string Describe(const Cut& k) {
    const char* point = k.point == Point::Pick    ? "during the pick"
                        : k.point == Point::Moves ? "during the card moves"
                                                  : "as the round ends";
    return std::string(k.silent ? "a silent cut " : "a closed link ") + point + " on the " +
           (k.whose == Whose::Active ? "active" : "waiting") + " device's side";
}

constexpr double kCutSeconds = 3;
// The pause between a round's result and the card moves, as the clients here are set.
constexpr double kPauseAfterResult = 1.0;

json IdleFor(double seconds) {
    return OnlineTest::IdleCommand(seconds);
}

json UntilRound(int round) {
    return {{"cmd", "until_state"}, {"field", "/round"}, {"equals", round}, {"timeout", 30}};
}

// Two devices of one match, each with its room link through a relay of its own.
struct Pair {
    std::unique_ptr<FaultProxy> proxyA, proxyB;
    std::unique_ptr<DrivenClient> a, b;
    FaultProxy& ProxyOf(const DrivenClient* c) { return c == a.get() ? *proxyA : *proxyB; }
    DrivenClient* Other(const DrivenClient* c) { return c == a.get() ? b.get() : a.get(); }
};

// What a match showed: both hands (as A sees them) after each round, and each device's result.
struct Played {
    std::vector<json> rounds;
    int resultA = -1, resultB = -1;
};

class ResumeMatch : public OnlineTest {
  protected:
    void SetUp() override {
        // Quicker rounds than the shipped settings, the same steps.
        UseMatchSettings("pauseAfterResult = 1.0\ncardMoveAnimationSpeed = 0.25");
        // Long enough a match that the time never decides it, with or without the cuts.
        StartServices({.gameTimer = "9.00", .roundTimer = "0.30", .mini = 4, .matchSeed = "3"});
    }

    // The invited employee's user id is the host's opponent; both on the seeds of the other
    // online tests, so each pair plays the same match.
    Pair Start(const std::string& host, const std::string& guest, const std::string& guestId) {
        Pair p;
        p.proxyA = std::make_unique<FaultProxy>(server->port());
        p.proxyB = std::make_unique<FaultProxy>(server->port());
        p.a = Client(host, {"--seed", "11"}, p.proxyA->url("/rooms"));
        p.b = Client(guest, {"--seed", "12"}, p.proxyB->url("/rooms"));
        HostAndJoin(*p.a, *p.b, "DEALERSHIP", "MINI", guestId);
        BothUntilState(*p.a, *p.b, "/gameState", "PLAY");
        return p;
    }

    // Runs both devices until each state holds its value, at most timeout seconds. A device that
    // is there runs on until the other is: a device runs frames (and services its link, and so
    // resumes its session) only while a command runs.
    bool BothReach(Pair& p, const std::string& fieldA, const json& a, const std::string& fieldB,
                   const json& b, double timeout) {
        bool doneA = false, doneB = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        auto step = [](bool done, const std::string& field, const json& value) {
            return done ? IdleFor(0.2)
                        : json{{"cmd", "until_state"},
                               {"field", field},
                               {"equals", value},
                               {"timeout", 0.2}};
        };
        while (!(doneA && doneB) && std::chrono::steady_clock::now() < end) {
            auto [ra, rb] = Both(*p.a, step(doneA, fieldA, a), *p.b, step(doneB, fieldB, b));
            doneA = doneA || ra.value("ok", false);
            doneB = doneB || rb.value("ok", false);
        }
        return doneA && doneB;
    }

    // Keeps both devices running frames for a while.
    void BothIdle(Pair& p, double seconds) { Both(*p.a, IdleFor(seconds), *p.b, IdleFor(seconds)); }

    // The device whose top card takes a pick now, once the turn has passed; null if none comes.
    DrivenClient* Active(Pair& p) {
        for (int tries = 0; tries < 300; ++tries) {
            for (DrivenClient* c : {p.a.get(), p.b.get()}) {
                if (State(*c)["myPlayer"]["canPick"] == true)
                    return c;
            }
            BothIdle(p, 0.1);
        }
        return nullptr;
    }

    // Cuts a link for kCutSeconds while both devices run on; the relay then lets new links
    // through (the cut one stays dead, so the device resumes the session on a new one).
    void Hold(Pair& p, DrivenClient* target, bool silent) {
        if (silent) {
            BothIdle(p, kCutSeconds);
        } else {
            // A closed link is noticed at once: the device mends it and says so on the table.
            BothIdle(p, 1);
            json online = Online(*target);
            EXPECT_EQ(online["reconnecting"], true) << online.dump();
            EXPECT_EQ(online["reconnecting_note"], true) << online.dump();
            EXPECT_EQ(online["message"]["shown"], false) << "a note, not a message box";
            BothIdle(p, kCutSeconds - 1);
        }
        p.ProxyOf(target).restore();
    }

    static void CutNow(FaultProxy& proxy, bool silent) {
        proxy.cut(silent);
        // The relay applies it on its own thread; both devices stand still meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Plays one round: the active device picks the attribute; cut, if given, is made on the way.
    void PlayRound(Pair& p, int attribute, const Cut* cut) {
        const int round = State(*p.a)["round"];
        DrivenClient* active = Active(p);
        ASSERT_NE(active, nullptr) << "round " << round + 1 << ": no device takes the pick";
        DrivenClient* target = !cut                          ? nullptr
                               : cut->whose == Whose::Active ? active
                                                             : p.Other(active);
        if (cut && cut->point == Point::Pick)
            CutNow(p.ProxyOf(target), cut->silent);
        json pick = active->Send({{"cmd", "pick"}, {"index", attribute}});
        ASSERT_TRUE(pick.value("ok", false)) << "round " << round + 1 << ": " << pick.dump();
        if (cut && cut->point == Point::Pick) {
            Hold(p, target, cut->silent);
        } else if (cut && cut->point == Point::Moves) {
            BothIdle(p, kPauseAfterResult + 0.3);
            CutNow(p.ProxyOf(target), cut->silent);
            Hold(p, target, cut->silent);
        } else if (cut && cut->point == Point::RoundEnd) {
            // The cut device stops the moment its round ends, with the next turn's messages
            // about to go out or to come in; the other device runs on through it.
            DrivenClient* other = p.Other(target);
            auto rest = std::async(std::launch::async, [&] {
                other->Send(UntilRound(round + 1));
                other->Send(IdleFor(kCutSeconds + 0.5));
            });
            target->Send(UntilRound(round + 1));
            CutNow(p.ProxyOf(target), cut->silent);
            target->Send(IdleFor(kCutSeconds));
            p.ProxyOf(target).restore();
            rest.get();
        }
    }

    // Plays the match to its end with the cuts given by round (0 the first), and gives what it
    // showed.
    Played Play(Pair& p, const std::map<int, Cut>& cuts = {}) {
        Played out;
        for (int round = 0; round < 80 && State(*p.a)["gameState"] == "PLAY"; ++round) {
            auto it = cuts.find(round);
            const Cut* cut = it == cuts.end() ? nullptr : &it->second;
            PlayRound(p, round % 6, cut);
            const std::string when =
                "after round " + std::to_string(round + 1) + (cut ? " with " + Describe(*cut) : "");
            EXPECT_TRUE(BothReach(p, "/round", round + 1, "/round", round + 1, 30)) << when;
            if (::testing::Test::HasFailure())
                return out;
            json sa = State(*p.a), sb = State(*p.b);
            ExpectMirrored(sa, sb, when);
            out.rounds.push_back({sa["myPlayer"]["hand"], sa["opponentPlayer"]["hand"]});
        }
        EXPECT_TRUE(BothReach(p, "/gameState", "GAME_OVER", "/gameState", "GAME_OVER", 30));
        for (DrivenClient* c : {p.a.get(), p.b.get()})
            EXPECT_EQ(Online(*c)["reconnecting_note"], false) << "the note goes with the cut";
        out.resultA = State(*p.a)["result"]["gameResult"];
        out.resultB = State(*p.b)["result"]["gameResult"];
        // The reports go out after the result.
        BothIdle(p, 1.5);
        return out;
    }

    // Each report reached the server once: both devices' starts, the winner's win.
    void ExpectReports(const Played& m, int hostId, int guestId) {
        EXPECT_EQ(PlayedAndWon("2", hostId), (std::pair{1, m.resultA == 1 ? 1 : 0}));
        const int guestWon = m.resultB == 1 ? 1 : 0;
        EXPECT_EQ(PlayedAndWon("2", guestId), (std::pair{1, guestWon}));
    }
};

// A case of the table: its cuts, each in a round of its own; or a link that flaps for a while.
struct MatchCase {
    const char* name;
    std::vector<Cut> cuts;  // from the second round on, one a round
    bool flapping = false;
};

void PrintTo(const MatchCase& k, std::ostream* os) {
    *os << k.name;
}

std::vector<Cut> EveryPointAndSide(bool silent) {
    std::vector<Cut> cuts;
    for (Point point : {Point::Pick, Point::Moves, Point::RoundEnd}) {
        for (Whose whose : {Whose::Active, Whose::Waiting})
            cuts.push_back({point, whose, silent});
    }
    return cuts;
}

class ResumeMatchCases : public ResumeMatch, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ResumeMatchCases, TheMatchGoesOnAndEndsAsTheSameMatchWithoutACut) {
    const MatchCase& k = GetParam();
    // The same seeded match without a cut, played at the same time by two other players.
    Pair reference = Start("E1009", "E1013", "113");
    Pair cut = Start("E1001", "E1005", "105");
    ASSERT_FALSE(HasFailure());
    auto plain = std::async(std::launch::async, [&] { return Play(reference); });

    std::map<int, Cut> cuts;
    for (std::size_t i = 0; i < k.cuts.size(); ++i)
        cuts[static_cast<int>(i) + 1] = k.cuts[i];
    // A link that goes down for half of every second, by a close, for eight seconds.
    std::atomic<bool> flap{k.flapping};
    std::thread flapper([&] {
        if (!flap)
            return;
        for (int i = 0; i < 8; ++i) {
            cut.proxyA->cut(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            cut.proxyA->restore();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    Played seen = Play(cut, cuts);
    flapper.join();
    Played expected = plain.get();
    ASSERT_FALSE(HasFailure());

    ASSERT_GT(expected.rounds.size(), cuts.size()) << "every cut falls in a round of the match";
    EXPECT_EQ(seen.rounds.size(), expected.rounds.size()) << "the same rounds";
    for (std::size_t r = 0; r < std::min(seen.rounds.size(), expected.rounds.size()); ++r)
        EXPECT_EQ(seen.rounds[r], expected.rounds[r]) << "the hands after round " << r + 1;
    EXPECT_EQ(seen.resultA, expected.resultA);
    EXPECT_EQ(seen.resultB, expected.resultB);
    ExpectReports(expected, 109, 113);
    ExpectReports(seen, 101, 105);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ResumeMatchCases,
                         ::testing::Values(MatchCase{"SilentCuts", EveryPointAndSide(true)},
                                           MatchCase{"ClosedLinks", EveryPointAndSide(false)},
                                           MatchCase{"FlappingLink", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that stays down past the time-out: the device that lost it gives up the session and
// goes home; the server ends the session and the other device sees its opponent leave.
struct LongCut {
    const char* name;
    bool silent;
    bool cutHost;
};

void PrintTo(const LongCut& k, std::ostream* os) {
    *os << k.name;
}

class ResumeLongCut : public ResumeMatch, public ::testing::WithParamInterface<LongCut> {};

TEST_P(ResumeLongCut, BothDevicesSeeTheLostLinkWithinTheTimeOut) {
    const LongCut& k = GetParam();
    Pair p = Start("E1001", "E1005", "105");
    ASSERT_FALSE(HasFailure());
    DrivenClient& lost = k.cutHost ? *p.a : *p.b;
    DrivenClient& kept = k.cutHost ? *p.b : *p.a;
    FaultProxy& proxy = p.ProxyOf(&lost);
    const auto cutAt = std::chrono::steady_clock::now();
    CutNow(proxy, k.silent);
    // Both settle within the time-outs (10 s on the client and on the server), well before the
    // 15 s cut ends.
    // Home on the device that lost the link, a result on the other.
    const std::pair<std::string, json> home{"/gameState", "INIT"}, left{"/result/shown", true};
    const auto& [fieldA, valueA] = k.cutHost ? home : left;
    const auto& [fieldB, valueB] = k.cutHost ? left : home;
    EXPECT_TRUE(BothReach(p, fieldA, valueA, fieldB, valueB, 13))
        << State(lost).dump() << State(kept).dump();
    EXPECT_EQ(Online(lost)["last_disconnect"], "ClientTimeout");
    EXPECT_EQ(Online(lost)["in_room"], false);
    EXPECT_EQ(State(kept)["result"]["gameResult"], 1) << "the opponent left: a win";
    EXPECT_EQ(State(kept)["result"]["end"], "left");
    // The rest of the 15 s; the link comes back to nothing: the lost device stays home.
    const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - cutAt;
    BothIdle(p, std::max(0.1, 15 - gone.count()));
    proxy.restore();
    BothIdle(p, 1.5);
    EXPECT_EQ(State(lost)["gameState"], "INIT");
    const int keptId = k.cutHost ? 105 : 101, lostId = k.cutHost ? 101 : 105;
    EXPECT_EQ(PlayedAndWon("2", keptId).second, 1);
    EXPECT_EQ(PlayedAndWon("2", lostId).second, 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ResumeLongCut,
                         ::testing::Values(LongCut{"SilentOnTheHost", true, true},
                                           LongCut{"ClosedOnTheGuest", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testkit
