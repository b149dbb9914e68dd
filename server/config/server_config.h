// The settings of duelvane-server: the [server] section of duelvane.toml, overridden by flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8480;  // 0 picks a free port; the ready line names it
    std::filesystem::path data = "data/server";
    // Empty: the SQLite file duelvane.db in the data folder. Otherwise "sqlite:PATH",
    // "postgresql://..." (a libpq URI) or "postgresql:KEY=VALUE ..." (a libpq keyword string).
    std::string db;
    std::string operatorApi = "http://127.0.0.1:8481/api/";  // ends in "/api/"
    std::string operatorCa;                                  // CA file for an https operator API
    std::string publicUrl;  // base of picture addresses; empty: the listener's own address
    std::filesystem::path assets = "assets";
    // The browser build of the game, served at /play/ (empty: not served).
    std::filesystem::path webRoot;
    int threads = 4;
    int tokenHours = 12;
    std::vector<int> acceptedScores{0, 75, 25};
    // Points from which Bronze, Silver, Gold, Diamond and Ruby start, in that order.
    std::vector<int> leagueThresholds{0, 300, 750, 1500, 3000};
    int leagueTop = 10;   // top players in a current league
    int archiveTop = 10;  // top players per tier in the archive
    int presenceSeconds = 15;
    // The leaderboards are ranked in memory; every this many seconds they are loaded from the
    // store again, so that results recorded by other servers sharing it show (0: never).
    int leaderboardReloadSeconds = 5;
    // Sign-in attempts per employee id, and per client address (a dealership's colleagues often
    // share one), in a window of login_window_seconds.
    int loginLimit = 10;
    int loginAddressLimit = 300;
    int loginWindowSeconds = 60;
    // Match reports (matchstart, matchwin) per user in a window of report_window_seconds.
    int reportLimit = 30;
    int reportWindowSeconds = 60;
    // The least time one round of a solo match takes on the table (the pause after its result
    // and the card moves), so that a solo win is never taken sooner than its rounds can be played.
    double soloRoundSeconds = 2;
    // The points an online win earns, by match type (classic, mini).
    int classicWinPoints = 75;
    int miniWinPoints = 25;
    // The operator's hand-off: its HMAC-SHA256 key (shared with the operator; empty: no signed
    // hand-off verifies), and whether a bare employee code, without a signed hand-off, may sign
    // in (a local demo only; off unless a settings file turns it on).
    std::string handoffKey;
    bool allowBareEmployeeCode = false;
    std::string tlsCert;
    std::string tlsKey;
    std::size_t bodyLimit = 64 * 1024;
    // HTTP connections held at once; 0 (or more than the open-files limit leaves room for) takes
    // the limit less a reserve. At the cap the connection idle longest is shed, unauthenticated
    // ones first.
    int maxConnections = 0;
    // The room and chat services (/rooms, /chat). A session silent for realtime_timeout seconds
    // ends with "ServerTimeout"; realtime_rate_limit is messages per second per connection
    // averaged over five seconds (0: no limit); realtime_queue_limit bounds the messages waiting
    // for a peer that does not read; realtime_session_queue_bytes and realtime_total_queue_bytes
    // bound the bytes queued for one session (its resend buffer included) and for all together;
    // realtime_resume lets clients resume a session whose link was lost.
    std::string roomsAppId = "duelvane-rooms";
    std::string chatAppId = "duelvane-chat";
    double realtimeTimeout = 10;
    double realtimeRateLimit = 100;
    int realtimeQueueLimit = 512;
    std::int64_t realtimeSessionQueueBytes = 1024 * 1024;
    std::int64_t realtimeTotalQueueBytes = 256 * 1024 * 1024;
    bool realtimeResume = true;
    // Cluster mode: the Redis server that carries chat, presence of chat users and the sign-in
    // limit between nodes ("unix:/path/redis.sock" or "host:port"); empty runs one process on its
    // own, with everything in memory. A cluster's nodes share one PostgreSQL store as well.
    std::string redis;
    // Addresses of the front proxies whose X-Real-IP header names the client (the sign-in limit
    // per address counts the client, not the proxy). Empty: the header is never believed.
    std::vector<std::string> trustedProxies;
    // Honour the X-Test-Now header (seconds since the epoch) as the clock of that request. Tests
    // only: it lets a request claim any time.
    bool testClock = false;
    // Deal every match from this seed in place of a random one. Tests only: it makes every deal
    // known in advance.
    std::optional<std::int64_t> testMatchSeed;
};

// Parses the command line (and the file it names, or ./duelvane.toml when present). Returns the
// settings, or nothing with exitCode set: 0 after --help, 2 after an error (already printed).
std::optional<ServerConfig> parseServerConfig(int argc, char** argv, int& exitCode);

}  // namespace server
