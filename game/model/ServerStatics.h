// ServerStatics: where each service lives, the path of each backend operation, the persistent
// keys and the league colours. Every other file takes these values from here by name.
#pragma once

#include <string>

namespace game {

struct ServerStatics {
    // The two base addresses end in "/"; a path is appended directly. They are settings
    // (duelvane.toml, --api-base, --operator-api), applied once at start-up by Configure.
    static std::string SERVER_API_BASE_URL;          // the game backend, ".../v1/api/"
    static std::string SERVER_QUORVEL_API_BASE_URL;  // the operator's API, ".../api/"

    static const std::string CARD_LIST;
    static const std::string LEADERBOARD;
    static const std::string LEAGUE;
    static const std::string ARCHIVE;
    static const std::string USER_LOGIN;
    static const std::string MATCH_START;
    static const std::string MATCH_WIN;
    static const std::string SET_ONLINE_STATUS;
    static const std::string GET_ONLINE_PLAYERS;
    static const std::string GET_EMPLOYEE_DETAIL;
    static const std::string GET_BRAND_LIST;
    static const std::string USER_DATA;
    static const std::string DISCLAIMER;
    static const std::string BRONZE;
    static const std::string SILVER;
    static const std::string GOLD;
    static const std::string DIAMOND;
    static const std::string RUBY;
    static const std::string GUEST;

    // The operator's web site (how-to-play and privacy pages); a setting like the bases.
    static std::string WEB_SITE_URL;

    // Sets the three addresses; a base without its closing "/" gets one.
    static void Configure(std::string apiBase, std::string operatorApiBase, std::string webSite);

    // The room and chat services (settings too): their ws:// or wss:// addresses, application
    // identifiers, the version both devices of a match must speak, and the certificate
    // authorities that wss:// is verified against (empty: the system's bundle).
    static std::string ROOM_SERVER_URL;
    static std::string ROOM_APP_ID;
    static std::string CHAT_SERVER_URL;
    static std::string CHAT_APP_ID;
    static std::string APP_VERSION;
    static std::string CA_FILE;

    // The address with "key=value" added to its query. A cluster's front routes a link by it
    // (a room's devices to the room's node, a user's chat links to one node, so that a lost link
    // resumes where its session is); one server ignores it. A value
    // that is empty or not plain letters, digits, '-' and '_' leaves the address as it is.
    static std::string RoutedUrl(const std::string& url, const std::string& key,
                                 const std::string& value);
};

}  // namespace game
