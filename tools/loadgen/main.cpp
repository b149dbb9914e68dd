// loadgen: R two-player rooms on the room client library ping-ponging remote calls against
// duelvane-server, with one property update per ten calls; prints one JSON line of results. With
// --cut-share it cuts a share of its links every --cut-every seconds, and the rooms must go on
// through resumed sessions with nothing lost (--resume false measures sessions without resume).
// rtt_us times A's call to B's answer back at A (two passes through the server); hop_us times
// each relayed message from its send to its delivery (one pass, as the echo peer's round trip).
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/room_client.h"
#include "server/auth/token_service.h"

namespace tools {
namespace {

using Clock = std::chrono::steady_clock;

// The rooms are divided among worker threads, each with its own reactor, and a room lives wholly
// on one worker, so its state needs no locks. A room is set up by a chain of callbacks: A enters
// the lobby and creates the room, B then connects and joins, and the pair counts as ready when
// both are seated. The main thread waits for all workers to report ready, raises a go flag, and
// each room then keeps one call in flight, the next one leaving when the answer arrives. Only
// atomic counters and flags pass between threads during the run; the per-worker results are merged
// after the threads are joined.
struct ProcStat {
    bool ok = false;
    double ticks = 0;
    long hwmKb = 0, rssKb = 0, threads = 0;
};

// Leaves ok false when no pid was given or the stat line can't be read or parsed, which run()
// turns into null in the JSON. CPU time stays in clock ticks here and is converted there.
ProcStat procStat(long pid) {
    ProcStat s;
    if (pid <= 0)
        return s;
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(f, line))
        return s;
    // The process name in parentheses may contain spaces, so fields are counted from its last ')'.
    // Index 0 is then the state, and 11 and 12 are user and system time.
    const auto rp = line.rfind(')');
    if (rp == std::string::npos)
        return s;
    std::istringstream is(line.substr(rp + 2));
    std::vector<std::string> fld;
    for (std::string w; is >> w;)
        fld.push_back(w);
    if (fld.size() < 13)
        return s;
    s.ticks = std::stod(fld[11]) + std::stod(fld[12]);
    std::ifstream st("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(st, l);) {
        // The argument is the length of the label, 6 for "VmRSS:" and 8 for "Threads:". std::stol
        // skips the blanks that follow and stops before the unit.
        auto num = [&](std::size_t skip) { return std::stol(l.substr(skip)); };
        if (l.rfind("VmHWM:", 0) == 0)
            s.hwmKb = num(6);
        if (l.rfind("VmRSS:", 0) == 0)
            s.rssKb = num(6);
        if (l.rfind("Threads:", 0) == 0)
            s.threads = num(8);
    }
    s.ok = true;
    return s;
}

// User plus system time of this whole process, all worker threads included, in seconds.
double selfCpu() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Config {
    std::string url;
    int rooms = 1;
    long rounds = 1000;
    double capSeconds = 60;
    long serverPid = 0;
    int workers = 0;
    std::string prefix;
    std::string secret;
    bool resume = true;
    // Every cutEvery seconds of the measured phase, this share of the links is cut (alternately
    // A's and B's), as a phone losing its network; with resume the rooms must go on unharmed.
    double cutShare = 0;
    double cutEvery = 2;
    // Each pair's links carry its room's name (?room=), for a cluster's front that routes by it.
    bool routeByRoom = false;
    [[nodiscard]] std::string urlFor(const std::string& room) const {
        return routeByRoom ? url + "?room=" + room : url;
    }
};

struct Worker;

// The last "turn" a props update carried before remote call `seq` (the same rule as the peers').
long expectTurn(long seq) {
    // Updates go out at every tenth call: 37 gives 30, 10 gives 10, and 9 gives -1, the value a
    // side holds before its first update.
    return seq >= 10 ? seq - (seq % 10) : -1;
}

// One room: A creates it with B's seat reserved; A calls, B answers, A times the round trip.
struct Pair {
    // Passes the library's callbacks on to the pair, adding which end they came from. The back
    // pointer must be set before the client connects, since each callback here uses it.
    struct Side : net::RoomListener {
        Pair* pair = nullptr;
        bool isA = false;
        void onConnected() override { pair->side(isA).joinLobby(); }
        void onLobbyJoined() override { pair->lobby(isA); }
        void onRoomJoined() override { pair->joined(isA); }
        void onPlayerEntered(const net::PlayerInfo&) override { pair->entered(); }
        void onJoinFailed(std::int32_t, const std::string& m) override {
            pair->setupFailed("join failed: " + m);
        }
        void onPropsChanged(const net::Props& changes) override { pair->props(isA, changes); }
        void onRpc(std::int32_t, const std::string& method, const net::Args& args) override {
            pair->rpc(isA, method, args);
        }
        void onDisconnected(net::DisconnectCause cause) override {
            pair->lost(std::string("disconnected: ") + std::string(net::causeName(cause)));
        }
    };

    Worker* w = nullptr;
    int idx = 0;
    std::string name, userA, userB;
    Side la, lb;
    std::unique_ptr<net::RoomClient> a, b;
    long aTurn = -1, bTurn = -1, aProps = 0, bProps = 0, sent = 0, bNext = 0;
    Clock::time_point t0;  // A's call went out
    Clock::time_point tB;  // B's answer went out
    bool ready = false, failed = false, running = false, done = false, closing = false;
    bool broken = false;  // Ended by a lost link rather than by its last round.

    net::RoomClient& side(bool isA) { return isA ? *a : *b; }
    void lobby(bool isA);
    void joined(bool isA);
    void entered();
    void setupFailed(const std::string& why);
    void lost(const std::string& why);
    void props(bool isA, const net::Props& changes);
    void rpc(bool isA, const std::string& method, const net::Args& args);
    void ping();
    void finish();
};

// Owns a share of the rooms and everything measured on them. While its thread runs, the sums and
// vectors belong to that thread alone; the two counter pointers lead to atomics shared by all
// workers.
struct Worker {
    const Config* cfg = nullptr;
    net::Reactor reactor;
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<float> rtts;
    // One relayed message each, from its send to its delivery (A's call at B, B's answer at A):
    // one pass through the server, as an echo's round trip is.
    std::vector<float> hops;
    long rpcs = 0, propsSent = 0, faults = 0, setupErrors = 0, running = 0, remaining = 0;
    long cuts = 0;
    std::size_t nextCut = 0;
    bool capped = false;
    std::string faultSample;
    Clock::time_point deadline;
    std::atomic<int>* readyCount = nullptr;
    std::atomic<int>* doneCount = nullptr;
    int settled = 0;  // Pairs ready or failed.
    bool reportedReady = false, reportedDone = false;

    // Counts each fault but keeps only the text of the first, so a room that goes badly wrong
    // can't flood the output.
    void fault(const std::string& why) {
        ++faults;
        if (faultSample.empty())
            faultSample = why;
    }
    // Called once per pair, when it becomes ready or fails; both callers check those flags first.
    // The last pair to settle reports the worker as ready, so failed rooms don't hold up the
    // start.
    void settle() {
        if (++settled == static_cast<int>(pairs.size()) && !reportedReady) {
            reportedReady = true;
            readyCount->fetch_add(1);
        }
    }
    // Counts down the rooms that were started, and the last one reports the worker as done. The
    // flag makes sure a worker is counted once.
    void pairDone() {
        if (--remaining == 0 && !reportedDone) {
            reportedDone = true;
            doneCount->fetch_add(1);
        }
    }
};

// A creates a hidden two-seat room and reserves the second seat for userB, the same id B's token
// is issued for. B joins by name.
void Pair::lobby(bool isA) {
    if (isA) {
        net::RoomOptions o;
        o.visible = false;
        o.open = true;
        o.maxPlayers = 2;
        o.expectedUsers = {userB};
        a->createOrJoin(name, o);
    } else {
        b->join(name);
    }
}

void Pair::joined(bool isA) {
    if (isA) {
        b->connect(
            w->cfg->urlFor(name), "duelvane-rooms", "v1", "B" + std::to_string(idx),
            server::TokenService(w->cfg->secret, std::chrono::hours(2)).issue(std::stoll(userB)));
    }
    if (!isA && !ready && a->playerCount() == 2)
        entered();
}

// May be called several times and from either end; it takes effect once, when B is in the room and
// A sees two players.
void Pair::entered() {
    if (ready || failed || !b->inRoom() || a->playerCount() < 2)
        return;
    ready = true;
    w->settle();
}

// Keeps the room out of the measured phase and still settles it, so the worker can report ready.
// After the first outcome further calls do nothing.
void Pair::setupFailed(const std::string& why) {
    if (ready || failed)
        return;
    failed = true;
    ++w->setupErrors;
    if (w->faultSample.empty())
        w->faultSample = why;
    w->settle();
}

void Pair::lost(const std::string& why) {
    if (closing)
        return;
    if (!ready)
        return setupFailed(why);
    if (running && !done) {
        w->fault("room " + std::to_string(idx) + ": " + why);
        broken = true;
        finish();
    }
}

// Records the update at the end that received it. A's updates are expected back at A as well as at
// B, so each one sent should raise both counters. Changes without an integer turn aren't counted.
void Pair::props(bool isA, const net::Props& changes) {
    const net::PropValue* turn = net::findProp(changes, "turn");
    if (!turn || !std::holds_alternative<std::int32_t>(*turn))
        return;
    const long t = std::get<std::int32_t>(*turn);
    if (isA) {
        ++aProps;
        aTurn = t;
    } else {
        ++bProps;
        bTurn = t;
    }
}

void Pair::rpc(bool isA, const std::string& method, const net::Args& args) {
    if (!running || done)
        return;
    const auto now = Clock::now();
    ++w->rpcs;
    // A missing or non-integer first argument becomes -1, which matches no expected number and so
    // shows up as a fault below.
    const long s = !args.empty() && std::holds_alternative<std::int32_t>(args[0])
                       ? std::get<std::int32_t>(args[0])
                       : -1;
    if (!isA) {
        // The call must arrive with the method and argument values that ping() sent, with an
        // integer, a boolean and a string after the sequence number.
        const bool shape = method == "PlayCard" && args.size() == 4 &&
                           std::holds_alternative<std::int32_t>(args[1]) &&
                           std::get<std::int32_t>(args[1]) == 3 &&
                           std::holds_alternative<bool>(args[2]) && std::get<bool>(args[2]) &&
                           std::holds_alternative<std::string>(args[3]) &&
                           std::get<std::string>(args[3]) == "hearts-7";
        if (s != bNext || !shape)
            w->fault("room " + std::to_string(idx) + ": B got seq " + std::to_string(s) +
                     ", expected " + std::to_string(bNext));
        // The last update was sent before this call, so B must already hold it. A different turn
        // means that an update was lost or overtaken.
        if (bTurn != expectTurn(s))
            w->fault("room " + std::to_string(idx) + ": B at rpc " + std::to_string(s) +
                     " has props turn " + std::to_string(bTurn));
        // Continues from the number that arrived, not the one expected, so a single gap is
        // reported once and not again at each later call.
        bNext = s + 1;
        // Both ends run on the same thread and clock, so A's send time can be compared directly
        // with B's arrival time.
        w->hops.push_back(std::chrono::duration<float, std::micro>(now - t0).count());
        tB = Clock::now();
        b->rpc("Ack", {static_cast<std::int32_t>(s), 42, false, std::string("ok")});
        return;
    }
    // One answer gives two measurements: the full round trip since t0 and the second hop since tB.
    w->rtts.push_back(std::chrono::duration<float, std::micro>(now - t0).count());
    w->hops.push_back(std::chrono::duration<float, std::micro>(now - tB).count());
    if (s != sent || method != "Ack")
        w->fault("room " + std::to_string(idx) + ": A got seq " + std::to_string(s) +
                 ", expected " + std::to_string(sent));
    if (aTurn != expectTurn(sent))
        w->fault("room " + std::to_string(idx) + ": A at reply " + std::to_string(s) +
                 " has props turn " + std::to_string(aTurn));
    ++sent;
    // The deadline is looked at only when an answer arrives. A room that stops getting answers
    // therefore never gets here and is counted as stalled at the end.
    if (sent >= w->cfg->rounds || now >= w->deadline) {
        if (sent < w->cfg->rounds)
            w->capped = true;
        return finish();
    }
    // Comes after the finish check, so the last answer triggers no update: 1000 rounds send 99,
    // for turns 10 to 990.
    if (sent % 10 == 0 && !getenv("NOPROPS")) {
        ++w->propsSent;
        const long k = sent / 10;
        // Sent before the next call, which carries the same number as the turn. The values cover
        // an integer, a double and a boolean; at turn 10, k is 1, hp is 19.5 and myTurn is false.
        a->setProps({{"turn", static_cast<std::int32_t>(sent)},
                     {"hp", 20.0 - static_cast<double>(k % 20) + 0.5},
                     {"myTurn", k % 2 == 0}});
    }
    ping();
}

void Pair::ping() {
    // A single time stamp is enough because a room has one call in flight at a time. It is taken
    // before the send, so the client's own work counts in the round trip.
    t0 = Clock::now();
    a->rpc("PlayCard", {static_cast<std::int32_t>(sent), 3, true, std::string("hearts-7")});
}

// Safe to call again: only the first call counts the room down, whether the rounds, the deadline
// or a lost link ended it.
void Pair::finish() {
    if (done)
        return;
    done = true;
    w->pairDone();
}

// Nearest-rank percentile of a vector that must already be sorted ascending. For five values and p
// = 50, ceil(2.5) - 1 gives index 2, the middle one. An empty vector gives -1.
long pct(const std::vector<float>& v, double p) {
    if (v.empty())
        return -1;
    long i = static_cast<long>(std::ceil(p / 100.0 * static_cast<double>(v.size()))) - 1;
    i = std::min<long>(static_cast<long>(v.size()) - 1, std::max(0L, i));
    return std::lround(v[static_cast<std::size_t>(i)]);
}

int run(const Config& cfg) {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const int ncpu = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int nworkers = std::max(
        1, std::min(cfg.rooms, cfg.workers > 0 ? cfg.workers : std::max(1, std::min(4, ncpu - 2))));
    std::atomic<int> readyCount{0}, doneCount{0};
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::unique_ptr<Worker>> workers;
    net::ClientSettings cs;  // The protocol's heartbeat: a ping a second, a 10 s time-out.
    cs.resume = cfg.resume;
    for (int t = 0; t < nworkers; ++t) {
        auto w = std::make_unique<Worker>();
        w->cfg = &cfg;
        w->readyCount = &readyCount;
        w->doneCount = &doneCount;
        const int lo = cfg.rooms * t / nworkers, hi = cfg.rooms * (t + 1) / nworkers;
        for (int i = lo; i < hi; ++i) {
            auto p = std::make_unique<Pair>();
            p->w = w.get();
            p->idx = i;
            p->name = cfg.prefix + "r" + std::to_string(i);
            p->userA = std::to_string(100000000 + i);
            p->userB = std::to_string(200000000 + i);
            p->la.pair = p->lb.pair = p.get();
            p->la.isA = true;
            p->a = std::make_unique<net::RoomClient>(&p->la, cs, &w->reactor);
            p->b = std::make_unique<net::RoomClient>(&p->lb, cs, &w->reactor);
            w->pairs.push_back(std::move(p));
        }
        w->rtts.reserve(static_cast<std::size_t>(std::min<long>((hi - lo) * cfg.rounds, 1L << 22)));
        w->hops.reserve(2 * w->rtts.capacity());
        workers.push_back(std::move(w));
    }

    const auto tSetup0 = Clock::now();
    std::vector<std::thread> threads;
    for (auto& wp : workers) {
        Worker* w = wp.get();
        threads.emplace_back([w, &cfg, &go, &stop] {
            server::TokenService tokens(cfg.secret, std::chrono::hours(2));
            for (auto& p : w->pairs)
                p->a->connect(cfg.urlFor(p->name), "duelvane-rooms", "v1",
                              "A" + std::to_string(p->idx), tokens.issue(std::stoll(p->userA)));
            bool started = false;
            auto nextCutAt = Clock::time_point::max();
            while (!stop.load()) {
                w->reactor.runFor(0.005);
                if (started && cfg.cutShare > 0 && Clock::now() >= nextCutAt) {
                    // Cuts the next share of the links in turn, so every room gets its cuts.
                    const auto n = static_cast<std::size_t>(
                        std::ceil(cfg.cutShare * 2 * static_cast<double>(w->pairs.size())));
                    for (std::size_t k = 0; k < n && !w->pairs.empty(); ++k, ++w->nextCut) {
                        Pair& p = *w->pairs[(w->nextCut / 2) % w->pairs.size()];
                        if (p.running && !p.done) {
                            (w->nextCut % 2 == 0 ? *p.a : *p.b).abortLink();
                            ++w->cuts;
                        }
                    }
                    nextCutAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(cfg.cutEvery));
                }
                if (!started && go.load()) {
                    started = true;
                    nextCutAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(cfg.cutEvery));
                    for (auto& p : w->pairs) {
                        if (!p->ready)
                            continue;
                        ++w->running;
                        ++w->remaining;
                        p->running = true;
                        p->ping();
                    }
                    if (w->remaining == 0 && !w->reportedDone) {
                        w->reportedDone = true;
                        w->doneCount->fetch_add(1);
                    }
                }
            }
            for (auto& p : w->pairs) {
                p->closing = true;
                p->a->disconnect();
                p->b->disconnect();
            }
            w->reactor.runFor(0.2);
        });
    }
    for (auto& wp : workers) {
        if (wp->pairs.empty())
            readyCount.fetch_add(1), wp->reportedReady = true;
    }
    const auto setupEnd = Clock::now() + std::chrono::seconds(180);
    while (readyCount.load() < nworkers && Clock::now() < setupEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double setupS = std::chrono::duration<double>(Clock::now() - tSetup0).count();

    const ProcStat s0 = procStat(cfg.serverPid);
    const double cpu0 = selfCpu();
    const auto tGo = Clock::now();
    const auto deadline = tGo + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(cfg.capSeconds));
    for (auto& w : workers)
        w->deadline = deadline;
    go = true;
    while (doneCount.load() < nworkers && Clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto tEnd = Clock::now();
    const double cpu1 = selfCpu();
    const ProcStat s1 = procStat(cfg.serverPid);
    stop = true;
    for (auto& t : threads)
        t.join();

    std::vector<float> all, hops;
    long rpcs = 0, propsSent = 0, propsNotified = 0, faults = 0, setupErrors = 0, stalled = 0,
         running = 0, cuts = 0, doneRooms = 0, brokenRooms = 0;
    bool capped = false;
    std::string sample;
    for (auto& w : workers) {
        all.insert(all.end(), w->rtts.begin(), w->rtts.end());
        hops.insert(hops.end(), w->hops.begin(), w->hops.end());
        rpcs += w->rpcs;
        propsSent += w->propsSent;
        faults += w->faults;
        setupErrors += w->setupErrors;
        running += w->running;
        cuts += w->cuts;
        capped = capped || w->capped;
        if (sample.empty())
            sample = w->faultSample;
        for (auto& p : w->pairs) {
            propsNotified += p->aProps + p->bProps;
            if (p->running && !p->done)
                ++stalled;
            if (p->done && !p->broken && p->sent >= cfg.rounds)
                ++doneRooms;
            if (p->broken)
                ++brokenRooms;
            const long updates = p->sent > 0 ? (p->sent - 1) / 10 : 0;
            if (p->done && (p->aProps != updates || p->bProps != updates))
                ++faults;
        }
    }
    std::sort(all.begin(), all.end());
    std::sort(hops.begin(), hops.end());
    const bool haveHops = !hops.empty();
    const long n = static_cast<long>(all.size());
    const double wall = std::chrono::duration<double>(tEnd - tGo).count();
    const long relayed = rpcs + propsNotified;
    const long srvMsgs = 2 * rpcs + 3 * propsSent;
    const long tck = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
    const double srvCpu = (s0.ok && s1.ok) ? (s1.ticks - s0.ticks) / static_cast<double>(tck) : -1;
    const bool ok = setupErrors == 0 && stalled == 0 && faults == 0 && running == cfg.rooms &&
                    propsNotified == 2 * propsSent;

    auto fixed = [](double v, int prec) {
        std::ostringstream x;
        x.setf(std::ios::fixed);
        x.precision(prec);
        x << v;
        return x.str();
    };
    auto orNull = [](bool have, const std::string& v) { return have ? v : std::string("null"); };
    std::ostringstream o;
    o << "{\"peer\":\"duelvane\",\"rooms\":" << cfg.rooms << ",\"rounds_per_room\":" << cfg.rounds
      << ",\"workers\":" << nworkers << ",\"resume\":" << (cfg.resume ? "true" : "false")
      << ",\"link_cuts\":" << cuts << ",\"ok\":" << (ok ? "true" : "false")
      << ",\"setup_s\":" << fixed(setupS, 3) << ",\"rooms_running\":" << running
      << ",\"round_trips\":" << n << ",\"rpc_relayed\":" << rpcs
      << ",\"prop_updates\":" << propsSent << ",\"prop_notifications\":" << propsNotified
      << ",\"messages_relayed\":" << relayed << ",\"wall_s\":" << fixed(wall, 3)
      << ",\"relayed_per_s\":" << std::lround(relayed / wall)
      << ",\"server_msgs_in_out_per_s\":" << std::lround(srvMsgs / wall)
      << ",\"rtt_us\":{\"p50\":" << orNull(n > 0, std::to_string(pct(all, 50)))
      << ",\"p90\":" << orNull(n > 0, std::to_string(pct(all, 90)))
      << ",\"p99\":" << orNull(n > 0, std::to_string(pct(all, 99)))
      << ",\"max\":" << orNull(n > 0, std::to_string(n ? std::lround(all.back()) : 0)) << "}"
      << ",\"hop_us\":{\"p50\":" << orNull(haveHops, std::to_string(pct(hops, 50)))
      << ",\"p90\":" << orNull(haveHops, std::to_string(pct(hops, 90)))
      << ",\"p99\":" << orNull(haveHops, std::to_string(pct(hops, 99)))
      << ",\"max\":" << orNull(haveHops, std::to_string(haveHops ? std::lround(hops.back()) : 0))
      << "}"
      << ",\"server_cpu_s\":" << orNull(srvCpu >= 0, fixed(srvCpu, 2))
      << ",\"server_peak_rss_mb\":" << orNull(s1.ok, fixed(s1.hwmKb / 1024.0, 1))
      << ",\"server_rss_end_mb\":" << orNull(s1.ok, fixed(s1.rssKb / 1024.0, 1))
      << ",\"server_threads\":" << orNull(s1.ok, std::to_string(s1.threads))
      << ",\"client_cpu_s\":" << fixed(cpu1 - cpu0, 2)
      << ",\"capped\":" << (capped ? "true" : "false") << ",\"setup_errors\":" << setupErrors
      << ",\"stalled_rooms\":" << stalled << ",\"rooms_done\":" << doneRooms
      << ",\"rooms_broken\":" << brokenRooms << ",\"faults\":" << faults;
    if (srvCpu >= 0)
        o << ",\"server_cpu_util\":" << fixed(srvCpu / wall, 2);
    if (!sample.empty()) {
        std::string esc;
        for (char ch : sample)
            esc += (ch == '"' || ch == '\\') ? ' ' : ch;
        o << ",\"fault_samples\":[\"" << esc << "\"]";
    }
    o << "}\n";
    std::cout << o.str() << std::flush;
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace tools

int main(int argc, char** argv) {
    tools::Config cfg;
    int port = 0;
    CLI::App app{"loadgen: two-player rooms ping-ponging remote calls against duelvane-server"};
    app.add_option("--port", port, "port of duelvane-server (or a cluster's front) on 127.0.0.1")
        ->required();
    app.add_flag("--route-by-room", cfg.routeByRoom,
                 "each pair's links name its room in the address, as the game's do, so that a "
                 "cluster's front sends both to the room's node");
    app.add_option("--rooms", cfg.rooms, "rooms (pairs of clients)");
    app.add_option("--rounds", cfg.rounds, "round trips per room");
    app.add_option("--duration-cap", cfg.capSeconds, "seconds the measured phase may last at most");
    app.add_option("--server-pid", cfg.serverPid, "pid of the server, for its CPU time and memory");
    app.add_option("--workers", cfg.workers, "client threads (default min(4, cores - 2))");
    app.add_option("--resume", cfg.resume, "ask for resumable sessions (default true)");
    app.add_option("--cut-share", cfg.cutShare,
                   "share of the links cut every --cut-every seconds (default 0: none)");
    app.add_option("--cut-every", cfg.cutEvery, "seconds between cuts (default 2)");
    app.footer("Tokens are signed with the secret in DUELVANE_TOKEN_SECRET, the server's own.");
    CLI11_PARSE(app, argc, argv);
    const char* secret = std::getenv(server::TokenService::secretEnvironmentVariable);
    if (!secret || std::string(secret).size() < 32) {
        std::cerr
            << "loadgen: set DUELVANE_TOKEN_SECRET (at least 32 bytes) to the server's secret\n";
        return 2;
    }
    if (cfg.rooms < 1 || cfg.rounds < 1 || cfg.capSeconds <= 0 || cfg.cutShare < 0 ||
        cfg.cutShare > 1 || cfg.cutEvery <= 0) {
        std::cerr << "loadgen: rooms, rounds, duration-cap and cut-every must be positive, "
                     "cut-share 0 to 1\n";
        return 2;
    }
    cfg.secret = secret;
    cfg.url = "ws://127.0.0.1:" + std::to_string(port) + "/rooms";
    cfg.prefix = "L" + std::to_string(getpid()) + "x";
    return tools::run(cfg);
}
