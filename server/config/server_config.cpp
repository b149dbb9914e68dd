// Reads duelvane.toml's [server] section with toml++ and applies the command line's flags.
#include "server/config/server_config.h"

#include <toml++/toml.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace server {

namespace {

// Builds the server's settings in layers: the defaults in ServerConfig, then the settings file,
// then the flags that were given. parseServerConfig drives this: applyFile overwrites just the
// fields whose keys it can read, the flags are copied over them, and check judges the merged
// result, so a bad value in the file does no harm when a flag replaces it. Each failure ends in an
// empty result with exitCode set, after a message. The helpers hold no state; the one ServerConfig
// is passed through them.
std::vector<int> intArray(const toml::node_view<const toml::node>& node,
                          std::vector<int> fallback) {
    const auto* array = node.as_array();
    if (!array)
        return fallback;
    std::vector<int> out;
    for (const auto& item : *array) {
        // An element that does not convert to int is left out, so [0, "x", 25] gives {0, 25}. An
        // empty array gives an empty list, not the fallback, and check then refuses it.
        if (auto v = item.value<int>())
            out.push_back(*v);
    }
    return out;
}

// Anchors a path from the settings file at that file's folder, so its meaning does not depend on
// where the server is started. Flags skip this step and stay relative to the working directory.
std::filesystem::path relativeTo(const std::filesystem::path& base, const std::string& value) {
    std::filesystem::path p(value);
    return p.is_absolute() ? p : base / p;
}

void applyFile(ServerConfig& config, const std::filesystem::path& file) {
    const toml::table root = toml::parse_file(file.string());
    const auto section = root["server"];
    const auto base = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    config.host = section["host"].value_or(config.host);
    config.port = section["port"].value_or(config.port);
    if (auto v = section["data"].value<std::string>())
        config.data = relativeTo(base, *v);
    config.db = section["db"].value_or(config.db);
    config.operatorApi = section["operator_api"].value_or(config.operatorApi);
    if (auto v = section["operator_ca"].value<std::string>(); v && !v->empty()) {
        config.operatorCa = relativeTo(base, *v).string();
    }
    config.publicUrl = section["public_url"].value_or(config.publicUrl);
    if (auto v = section["assets"].value<std::string>())
        config.assets = relativeTo(base, *v);
    if (auto v = section["web_root"].value<std::string>(); v && !v->empty())
        config.webRoot = relativeTo(base, *v);
    config.threads = section["threads"].value_or(config.threads);
    config.tokenHours = section["token_hours"].value_or(config.tokenHours);
    config.acceptedScores = intArray(section["accepted_scores"], config.acceptedScores);
    config.leagueThresholds = intArray(section["league_thresholds"], config.leagueThresholds);
    config.leagueTop = section["league_top"].value_or(config.leagueTop);
    config.archiveTop = section["archive_top"].value_or(config.archiveTop);
    config.presenceSeconds = section["presence_seconds"].value_or(config.presenceSeconds);
    config.leaderboardReloadSeconds =
        section["leaderboard_reload_seconds"].value_or(config.leaderboardReloadSeconds);
    config.loginLimit = section["login_limit"].value_or(config.loginLimit);
    config.loginAddressLimit = section["login_address_limit"].value_or(config.loginAddressLimit);
    config.loginWindowSeconds = section["login_window_seconds"].value_or(config.loginWindowSeconds);
    config.reportLimit = section["report_limit"].value_or(config.reportLimit);
    config.reportWindowSeconds =
        section["report_window_seconds"].value_or(config.reportWindowSeconds);
    config.soloRoundSeconds = section["solo_round_seconds"].value_or(config.soloRoundSeconds);
    config.classicWinPoints = section["classic_win_points"].value_or(config.classicWinPoints);
    config.miniWinPoints = section["mini_win_points"].value_or(config.miniWinPoints);
    config.handoffKey = section["handoff_key"].value_or(config.handoffKey);
    config.allowBareEmployeeCode =
        section["allow_bare_employee_code"].value_or(config.allowBareEmployeeCode);
    if (auto v = section["tls_cert"].value<std::string>(); v && !v->empty())
        config.tlsCert = relativeTo(base, *v);
    if (auto v = section["tls_key"].value<std::string>(); v && !v->empty())
        config.tlsKey = relativeTo(base, *v);
    config.bodyLimit = section["body_limit"].value_or(config.bodyLimit);
    config.maxConnections = section["max_connections"].value_or(config.maxConnections);
    config.roomsAppId = section["rooms_app_id"].value_or(config.roomsAppId);
    config.chatAppId = section["chat_app_id"].value_or(config.chatAppId);
    config.realtimeTimeout = section["realtime_timeout"].value_or(config.realtimeTimeout);
    config.realtimeRateLimit = section["realtime_rate_limit"].value_or(config.realtimeRateLimit);
    config.realtimeQueueLimit = section["realtime_queue_limit"].value_or(config.realtimeQueueLimit);
    config.realtimeSessionQueueBytes =
        section["realtime_session_queue_bytes"].value_or(config.realtimeSessionQueueBytes);
    config.realtimeTotalQueueBytes =
        section["realtime_total_queue_bytes"].value_or(config.realtimeTotalQueueBytes);
    config.realtimeResume = section["realtime_resume"].value_or(config.realtimeResume);
    config.redis = section["redis"].value_or(config.redis);
    if (auto* list = section["trusted_proxies"].as_array()) {
        config.trustedProxies.clear();
        for (const auto& item : *list) {
            if (auto v = item.value<std::string>())
                config.trustedProxies.push_back(*v);
        }
    }
}

std::string check(const ServerConfig& c) {
    if (c.port < 0 || c.port > 65535)
        return "port must be 0 to 65535";
    if (c.threads < 1 || c.threads > 256)
        return "threads must be 1 to 256";
    if (c.tokenHours < 1)
        return "token_hours must be at least 1";
    if (c.leagueThresholds.size() != 5)
        return "league_thresholds needs five numbers (Bronze to Ruby)";
    for (std::size_t i = 1; i < c.leagueThresholds.size(); ++i) {
        if (c.leagueThresholds[i] <= c.leagueThresholds[i - 1])
            return "league_thresholds must rise";
    }
    if (c.acceptedScores.empty())
        return "accepted_scores needs at least one score";
    if (c.leaderboardReloadSeconds < 0)
        return "leaderboard_reload_seconds must not be negative (0: never)";
    if (c.maxConnections < 0)
        return "max_connections must not be negative (0 takes the open-files limit's room)";
    if (c.presenceSeconds < 1)
        return "presence_seconds must be at least 1";
    if (c.loginLimit < 1 || c.loginAddressLimit < 1 || c.loginWindowSeconds < 1)
        return "login_limit, login_address_limit and login_window_seconds must be positive";
    if (c.reportLimit < 1 || c.reportWindowSeconds < 1 || c.soloRoundSeconds < 0)
        return "report_limit and report_window_seconds must be positive, solo_round_seconds not "
               "negative";
    if (c.realtimeTimeout <= 0 || c.realtimeRateLimit < 0 || c.realtimeQueueLimit < 1)
        return "realtime_timeout and realtime_queue_limit must be positive, realtime_rate_limit "
               "not negative";
    if (c.realtimeSessionQueueBytes < 1024 ||
        c.realtimeTotalQueueBytes < c.realtimeSessionQueueBytes)
        return "realtime_session_queue_bytes must be at least 1024 and realtime_total_queue_bytes "
               "at least as large";
    if (!c.redis.empty() && !c.db.starts_with("postgresql"))
        return "a cluster node (redis set) needs a shared PostgreSQL store (db = postgresql...)";
    if (!c.operatorApi.ends_with("/"))
        return "operator_api must end in '/' (for example http://127.0.0.1:8481/api/)";
    return {};
}

}  // namespace

std::optional<ServerConfig> parseServerConfig(int argc, char** argv, int& exitCode) {
    CLI::App app{
        "duelvane-server: the game backend (/v1/api/), its pictures and the realtime services"};
    std::string configFile;
    std::string host, data, db, operatorApi, operatorCa, publicUrl, assets, webRoot, tlsCert,
        tlsKey, redis;
    std::vector<std::string> trustedProxies;
    int port = 0, threads = 0, maxConnections = 0, leaderboardReload = 0;
    bool testClock = false, bareEmployeeCode = false;
    std::int64_t testMatchSeed = -1;
    std::string handoffKey;
    app.add_option("--config", configFile, "settings file (default: ./duelvane.toml when present)");
    app.add_option("--host", host, "address to listen on (default 127.0.0.1)");
    app.add_option("--port", port,
                   "port to listen on; 0 picks a free one, named in the ready line");
    app.add_option("--data", data, "data folder: the SQLite file and the token secret");
    app.add_option(
        "--db", db,
        "store: sqlite:PATH, postgresql://URI or postgresql:KEYWORDS (default: SQLite in --data)");
    app.add_option("--operator-api", operatorApi,
                   "base address of the operator's API, ending in /api/");
    app.add_option("--operator-ca", operatorCa, "CA file to verify an https operator API with");
    app.add_option("--public-url", publicUrl,
                   "base address of picture links (default: this listener)");
    app.add_option("--assets", assets, "folder of the seeded catalogue and its pictures");
    app.add_option("--web-root", webRoot,
                   "folder of the game's browser build (build/web), served at /play/");
    app.add_option("--threads", threads, "threads of the pool");
    app.add_option("--max-connections", maxConnections,
                   "connections held at once (default: the open-files limit less a reserve)");
    app.add_option("--tls-cert", tlsCert, "certificate chain (PEM): serve HTTPS and WSS");
    app.add_option("--tls-key", tlsKey, "private key (PEM) of the certificate");
    app.add_option("--leaderboard-reload-seconds", leaderboardReload,
                   "reload the in-memory leaderboards from the store this often (0: never)");
    app.add_option("--redis", redis,
                   "cluster mode: unix:/path/redis.sock or host:port of the nodes' Redis");
    app.add_option("--trusted-proxy", trustedProxies,
                   "address of a front proxy whose X-Real-IP names the client (repeatable)");
    app.add_option("--handoff-key", handoffKey,
                   "key of the operator's signed hand-off (better: DUELVANE_HANDOFF_KEY)");
    app.add_flag("--allow-bare-employee-code", bareEmployeeCode,
                 "let an employee code without a signed hand-off sign in (local demo only)");
    app.add_option("--test-match-seed", testMatchSeed,
                   "tests only: deal every match from this seed (0 to 2147483647)");
    app.add_flag("--test-clock", testClock,
                 "tests only: honour the X-Test-Now header as the request's clock");
    app.footer(
        "Settings come from the [server] section of duelvane.toml; flags override them. The token "
        "signing\n"
        "secret comes from DUELVANE_TOKEN_SECRET or from the file token-secret in the data "
        "folder.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }

    ServerConfig config;
    try {
        if (!configFile.empty()) {
            applyFile(config, configFile);
        } else if (std::filesystem::exists("duelvane.toml")) {
            applyFile(config, "duelvane.toml");
        }
    } catch (const toml::parse_error& e) {
        std::cerr << "duelvane-server: cannot read "
                  << (configFile.empty() ? "duelvane.toml" : configFile) << ": " << e.description()
                  << " (line " << e.source().begin.line << ")\n";
        exitCode = 2;
        return std::nullopt;
    }
    if (app.count("--host"))
        config.host = host;
    if (app.count("--port"))
        config.port = port;
    if (app.count("--data"))
        config.data = data;
    if (app.count("--db"))
        config.db = db;
    if (app.count("--operator-api"))
        config.operatorApi = operatorApi;
    if (app.count("--operator-ca"))
        config.operatorCa = operatorCa;
    if (app.count("--public-url"))
        config.publicUrl = publicUrl;
    if (app.count("--assets"))
        config.assets = assets;
    if (app.count("--web-root"))
        config.webRoot = webRoot;
    if (app.count("--threads"))
        config.threads = threads;
    if (app.count("--max-connections"))
        config.maxConnections = maxConnections;
    if (app.count("--tls-cert"))
        config.tlsCert = tlsCert;
    if (app.count("--tls-key"))
        config.tlsKey = tlsKey;
    if (app.count("--leaderboard-reload-seconds"))
        config.leaderboardReloadSeconds = leaderboardReload;
    if (app.count("--redis"))
        config.redis = redis;
    if (app.count("--trusted-proxy"))
        config.trustedProxies = trustedProxies;
    config.testClock = testClock;
    if (app.count("--test-match-seed") && testMatchSeed >= 0 && testMatchSeed <= 0x7fffffff)
        config.testMatchSeed = testMatchSeed;
    if (const char* key = std::getenv("DUELVANE_HANDOFF_KEY"); key && *key)
        config.handoffKey = key;
    if (app.count("--handoff-key"))
        config.handoffKey = handoffKey;
    if (bareEmployeeCode)
        config.allowBareEmployeeCode = true;

    if (auto problem = check(config); !problem.empty()) {
        std::cerr << "duelvane-server: " << problem << "\n";
        exitCode = 2;
        return std::nullopt;
    }
    return config;
}

}  // namespace server
