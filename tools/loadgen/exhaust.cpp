// exhaust: drives duelvane-server into the resource-exhaustion cases of the realtime services and
// prints the server's memory and CPU as one JSON line.
//   --deaf N: N room members that keep their heartbeat but never read, while a talker fills the
//             room with remote calls of 8 KB (eight strings of 1,000 bytes); the server should
//             close them at their byte budget.
//   --chat-flood M: chat connections send M private messages in all to made-up user ids, then
//             leave; the server should keep nothing of them.
#include <sys/resource.h>
#include <unistd.h>

#include <utility>  // Boost 1.74's Asio needs std::exchange declared first under C++20.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/chat_client.h"
#include "net/codec.h"
#include "net/room_client.h"
#include "server/auth/token_service.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Each case reads the server's memory and CPU from /proc, puts its load on the server over
// loopback connections, reads them again after the connections are gone, and prints one JSON line.
// Everything runs on one thread: the library clients of a case share one reactor and progress only
// while it is run, while the deaf members use blocking calls on their own sockets. Listener
// objects count what comes back, and they must outlive the clients that point at them. The
// server's token secret has to be in the environment, since the program signs its own user tokens.
struct Mem {
    long rssKb = 0, hwmKb = 0;
    double cpu = 0;
};

// Takes one reading of process pid. A value that can't be read stays 0, so a wrong pid gives an
// all-zero reading rather than an error.
Mem sample(long pid) {
    Mem m;
    std::ifstream st("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(st, l);) {
        if (l.rfind("VmRSS:", 0) == 0)
            m.rssKb = std::stol(l.substr(6));
        if (l.rfind("VmHWM:", 0) == 0)
            m.hwmKb = std::stol(l.substr(6));
    }
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    // The process name stands in parentheses and may itself hold spaces or a ')', so the split
    // into fields starts after the last ')'. Counting words from the start of the line would shift
    // every index for such a name.
    const auto rp = line.rfind(')');
    if (rp != std::string::npos) {
        std::istringstream is(line.substr(rp + 2));
        std::vector<std::string> fld;
        for (std::string w; is >> w;)
            fld.push_back(w);
        // The first word after the name is field 3 of the stat line, so indexes 11 and 12 are
        // fields 14 and 15, user and system time. Both are in clock ticks: 250 ticks at 100 a
        // second are 2.5 s.
        if (fld.size() > 12)
            m.cpu = (std::stod(fld[11]) + std::stod(fld[12])) /
                    static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return m;
}

// A room member on a bare socket: it joins, then only ever writes its PING.
struct Deaf {
    // Held by reference, so the io_context must outlive this object; deafCase declares it before
    // the vector of members.
    asio::io_context& io;
    websocket::stream<beast::tcp_stream> ws;
    // Numbers the frames this member writes: HELLO is 1, the lobby join 2, the room join 3, and
    // the pings follow from 4.
    std::uint64_t seq = 1;
    bool alive = true;
    explicit Deaf(asio::io_context& ctx) : io(ctx), ws(ctx) {}

    bool open(int port, const std::string& token, const std::string& room) {
        beast::error_code ec;
        auto& sock = beast::get_lowest_layer(ws).socket();
        // The socket is opened by hand before the connect so that the small receive buffer is in
        // place when TCP negotiates its window. With little room on this side, unread data soon
        // backs up into the server.
        sock.open(tcp::v4(), ec);
        sock.set_option(asio::socket_base::receive_buffer_size(4096), ec);
        beast::get_lowest_layer(ws).connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
            ec);
        if (ec)
            return false;
        ws.handshake("127.0.0.1", "/rooms", ec);
        if (ec)
            return false;
        ws.binary(true);
        beast::flat_buffer buf;
        net::Writer hello(net::Op::Hello, seq++, 4);
        hello.str(token).str("duelvane-rooms").str("v1").str("deaf");
        ws.write(asio::buffer(hello.finish()), ec);
        ws.read(buf, ec);  // WELCOME
        ws.write(asio::buffer(net::Writer(net::Op::JoinLobby, seq++, 0).finish()), ec);
        buf.clear();
        ws.read(buf, ec);  // LOBBY_JOINED
        net::Writer join(net::Op::Join, seq++, 1);
        join.str(room);
        ws.write(asio::buffer(join.finish()), ec);
        return !ec;
    }
    // Sends one heartbeat frame. A full socket (would_block) leaves the member alive for the next
    // try, while another error marks it dead and later calls do nothing.
    void ping() {
        if (!alive)
            return;
        net::Writer w(net::Op::Ping, seq++, 1);
        w.f64(0);
        beast::error_code ec;
        // The socket may be full of what the server sends; a short, non-blocking try is enough.
        beast::get_lowest_layer(ws).socket().non_blocking(true, ec);
        ws.write(asio::buffer(w.finish()), ec);
        if (ec && ec != asio::error::would_block)
            alive = false;
    }
};

// Serves as listener for each room's talker. Departures are counted from the talker's seat in the
// room, so a talker has to stay in its room for its count to be complete.
struct Talker : net::RoomListener {
    long left = 0;
    bool inRoom = false;
    void onRoomJoined() override { inRoom = true; }
    void onPlayerLeft(const net::PlayerInfo&) override { ++left; }
};

// Builds the result line shared by both cases. CPU is the difference between the last and first
// readings, so it includes setup and teardown. The text in extra goes in just before the closing
// brace and must start with its own comma.
std::string json(const char* mode, long n, const Mem& before, const Mem& peak, const Mem& after,
                 double seconds, const std::string& extra) {
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(1);
    o << "{\"mode\":\"" << mode << "\",\"n\":" << n
      << ",\"server_rss_before_mb\":" << before.rssKb / 1024.0
      << ",\"server_rss_peak_mb\":" << peak.rssKb / 1024.0
      << ",\"server_rss_after_mb\":" << after.rssKb / 1024.0
      << ",\"server_cpu_s\":" << (after.cpu - before.cpu) << ",\"seconds\":" << seconds << extra
      << "}";
    return o.str();
}

// Runs in phases: connect the talkers and create the rooms, seat the deaf members, flood for the
// given seconds while sampling memory, then disconnect and take a last reading once the server has
// had time to let go.
int deafCase(int port, long pid, int n, double seconds, const server::TokenService& tokens) {
    const Mem before = sample(pid);
    Talker t;
    net::RoomClient talker(&t);
    talker.connect("ws://127.0.0.1:" + std::to_string(port) + "/rooms", "duelvane-rooms", "v1",
                   "talker", tokens.issue(1));
    // One deadline of 10 s covers both the wait for the connection and the later wait for the
    // first room, and neither loop fails the run when it expires.
    const auto setup = Clock::now() + std::chrono::seconds(10);
    while (!talker.isConnected() && Clock::now() < setup)
        talker.reactor().runFor(0.01);
    talker.joinLobby();
    talker.reactor().runFor(0.2);
    net::RoomOptions open;
    // A full room holds 30 deaf members and its talker, 31 in all, which fits under 32.
    open.maxPlayers = 32;
    // Rooms of 30: as many rooms as it takes, each with a talker's copy of every call.
    const int rooms = (n + 29) / 30;
    talker.createOrJoin("Deaf0", open);
    while (!t.inRoom && Clock::now() < setup)
        talker.reactor().runFor(0.01);
    std::vector<std::unique_ptr<net::RoomClient>> extra;
    std::vector<std::unique_ptr<Talker>> extraT;
    for (int r = 1; r < rooms; ++r) {
        extraT.push_back(std::make_unique<Talker>());
        // The extra talkers run on the first talker's reactor, so one runFor call moves every
        // room's traffic.
        extra.push_back(std::make_unique<net::RoomClient>(
            extraT.back().get(), net::ClientSettings{}, &talker.reactor()));
        // User ids are kept apart by role: 1 for the first talker, 3 and up for the extra ones,
        // 1000 and up for the deaf members.
        extra.back()->connect("ws://127.0.0.1:" + std::to_string(port) + "/rooms", "duelvane-rooms",
                              "v1", "talker", tokens.issue(2 + r));
    }
    // Gives the extra talkers a fixed two seconds to connect, 200 steps of 10 ms, before they ask
    // for the lobby.
    for (int k = 0; k < 200; ++k)
        talker.reactor().runFor(0.01);
    for (auto& c : extra)
        c->joinLobby();
    talker.reactor().runFor(0.3);
    for (int r = 1; r < rooms; ++r)
        extra[r - 1]->createOrJoin("Deaf" + std::to_string(r), open);
    talker.reactor().runFor(0.5);
    asio::io_context io;
    std::vector<std::unique_ptr<Deaf>> deaf;
    for (int i = 0; i < n; ++i) {
        deaf.push_back(std::make_unique<Deaf>(io));
        // Member i goes to room i / 30: 0 to 29 join Deaf0, and 30 is the first in Deaf1. The
        // rooms were created above with these same names.
        deaf.back()->open(port, tokens.issue(1000 + i), "Deaf" + std::to_string(i / 30));
    }
    const net::Args bulk(8, std::string(1000, 'z'));  // Strings are at most 1 KiB each.
    Mem peak = sample(pid);
    const auto start = Clock::now();
    auto lastPing = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        // 80 calls a second per room: under the default limit of 100 a second.
        talker.rpc("Bulk", bulk);
        for (auto& c : extra)
            c->rpc("Bulk", bulk);
        talker.reactor().runFor(0.0125);
        // Heartbeats and memory readings share a one-second beat, so the peak is the highest of
        // these once-a-second readings.
        if (Clock::now() - lastPing > std::chrono::seconds(1)) {
            lastPing = Clock::now();
            for (auto& d : deaf)
                d->ping();
            const Mem m = sample(pid);
            if (m.rssKb > peak.rssKb)
                peak = m;
        }
    }
    long left = t.left;
    for (auto& x : extraT)
        left += x->left;
    // Read while the connections are still open, so it shows what the server holds at the end of
    // the flood. The connection state is noted here too, because the disconnect below would change
    // it.
    const Mem during = sample(pid);
    const bool talkerConnected = talker.isConnected();
    talker.disconnect();
    // The clients are destroyed while their listeners in extraT and the reactor they run on still
    // exist.
    extra.clear();
    deaf.clear();
    // The reactor runs on so the closes can go out, then the pause gives the server three seconds
    // to release memory before the last reading.
    talker.reactor().runFor(1.0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Mem after = sample(pid);
    std::ostringstream x;
    x << ",\"deaf_closed\":" << left << ",\"server_rss_end_of_flood_mb\":" << during.rssKb / 1024.0
      << ",\"talker_connected\":" << (talkerConnected ? "true" : "false");
    std::cout << json("deaf", n, before, peak, after, seconds, x.str()) << "\n";
    return 0;
}

struct Counting : net::ChatListener {
    long sent = 0;
    void onSent(std::uint64_t, bool) override { ++sent; }
};

// Opens 100 chat connections, sends the messages in one-second batches, closes everything and
// reports the memory before, at the end of the flood and after.
int chatCase(int port, long pid, long messages, const server::TokenService& tokens) {
    const Mem before = sample(pid);
    net::Reactor reactor;
    constexpr int kConnections = 100;
    std::vector<std::unique_ptr<Counting>> recs;
    std::vector<std::unique_ptr<net::ChatClient>> cs;
    for (int i = 0; i < kConnections; ++i) {
        recs.push_back(std::make_unique<Counting>());
        cs.push_back(
            std::make_unique<net::ChatClient>(recs.back().get(), net::ClientSettings{}, &reactor));
        cs.back()->connect("ws://127.0.0.1:" + std::to_string(port) + "/chat", "duelvane-chat",
                           "v1", tokens.issue(5000 + i));
    }
    const auto setup = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < setup &&
           !std::all_of(cs.begin(), cs.end(), [](auto& c) { return c->isConnected(); }))
        reactor.runFor(0.01);
    const auto start = Clock::now();
    long queued = 0;
    // Rounds up to an equal share for each connection, so the total can exceed the request: 250
    // messages become 3 each, 300 in all. The JSON reports this real total.
    const long perConnection = (messages + kConnections - 1) / kConnections;
    // Each pass sends at most 80 messages per connection, then runs the reactor for a second. With
    // 100 per connection the first pass sends 80 and the second the remaining 20.
    for (long round = 0; round < perConnection; round += 80) {
        for (int i = 0; i < kConnections; ++i)
            for (long k = round; k < std::min(perConnection, round + 80); ++k, ++queued)
                cs[i]->sendPrivate("madeup" + std::to_string(i) + "x" + std::to_string(k),
                                   "hello?");
        const auto until = Clock::now() + std::chrono::milliseconds(1000);
        while (Clock::now() < until)
            reactor.runFor(0.01);
    }
    Mem peak = sample(pid);
    cs.clear();
    reactor.runFor(1.0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Mem after = sample(pid);
    // Taken after the waits above, so the reported seconds include about three seconds of teardown
    // on top of the flood.
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    long receipts = 0;
    for (auto& r : recs)
        receipts += r->sent;
    std::ostringstream x;
    x << ",\"messages\":" << queued << ",\"receipts\":" << receipts;
    std::cout << json("chat-flood", queued, before, peak, after, secs, x.str()) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, deaf = 0;
    long pid = 0, chat = 0;
    double seconds = 20;
    CLI::App app{
        "exhaust: the realtime services' resource-exhaustion cases, with the server's memory"};
    app.add_option("--port", port, "port of duelvane-server on 127.0.0.1")->required();
    app.add_option("--server-pid", pid, "pid of the server")->required();
    app.add_option("--deaf", deaf, "room members that never read");
    app.add_option("--seconds", seconds, "how long the deaf members are flooded");
    app.add_option("--chat-flood", chat, "private messages to made-up user ids");
    CLI11_PARSE(app, argc, argv);
    rlimit rl{};
    // Each connection needs a file descriptor, so the soft limit is raised to the hard limit
    // before any socket is opened.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const char* secret = std::getenv(server::TokenService::secretEnvironmentVariable);
    if (!secret) {
        std::cerr << "exhaust: set DUELVANE_TOKEN_SECRET to the server's secret\n";
        return 2;
    }
    server::TokenService tokens(secret, std::chrono::hours(2));
    // Both cases may be asked for in one run; they then go one after the other, each with its own
    // JSON line. With neither option nothing is printed.
    if (deaf > 0)
        deafCase(port, pid, deaf, seconds, tokens);
    if (chat > 0)
        chatCase(port, pid, chat, tokens);
    return 0;
}
