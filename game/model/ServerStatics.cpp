// The values of ServerStatics. The defaults point at the local services that scripts/run starts.
#include "game/model/ServerStatics.h"

#include <algorithm>
#include <cctype>

namespace game {

// Gives the service addresses, operation paths, keys and colours their values. The const strings
// are fixed, while the others are settings that start with local defaults and may be replaced at
// start-up. These strings are constructed at run time, so a static initialiser in another source
// file must not read them: the order between files is not defined.
std::string ServerStatics::SERVER_API_BASE_URL = "http://127.0.0.1:8480/v1/api/";
std::string ServerStatics::SERVER_QUORVEL_API_BASE_URL = "http://127.0.0.1:8481/api/";
const std::string ServerStatics::CARD_LIST = "cardlist";
const std::string ServerStatics::LEADERBOARD = "leaderboard";
const std::string ServerStatics::LEAGUE = "league";
const std::string ServerStatics::ARCHIVE = "top-players-by-league";
const std::string ServerStatics::USER_LOGIN = "userlogin";
const std::string ServerStatics::MATCH_START = "matchstart";
const std::string ServerStatics::MATCH_WIN = "matchwin";
const std::string ServerStatics::SET_ONLINE_STATUS = "set-online-status";
const std::string ServerStatics::GET_ONLINE_PLAYERS = "get-online-users";
// Ends in "/", unlike the other paths, so what is appended needs no separator of its own.
const std::string ServerStatics::GET_EMPLOYEE_DETAIL = "game/employee/detail/";
const std::string ServerStatics::GET_BRAND_LIST = "admin/brand/list";
const std::string ServerStatics::USER_DATA = "UserData";
const std::string ServerStatics::DISCLAIMER = "Disclaimer";
const std::string ServerStatics::BRONZE = "#CD7F32";
const std::string ServerStatics::SILVER = "#C0C0C0";
const std::string ServerStatics::GOLD = "#FFD700";
const std::string ServerStatics::DIAMOND = "#35B2F1";
const std::string ServerStatics::RUBY = "#F13D35";
const std::string ServerStatics::GUEST = "GUEST";
std::string ServerStatics::WEB_SITE_URL = "http://127.0.0.1:8481";

namespace {
// An empty base stays empty and does not turn into a lone "/".
std::string WithSlash(std::string base) {
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    return base;
}
}  // namespace

std::string ServerStatics::ROOM_SERVER_URL = "ws://127.0.0.1:8480/rooms";
std::string ServerStatics::ROOM_APP_ID = "duelvane-rooms";
std::string ServerStatics::CHAT_SERVER_URL = "ws://127.0.0.1:8480/chat";
std::string ServerStatics::CHAT_APP_ID = "duelvane-chat";
std::string ServerStatics::APP_VERSION = "v1";
std::string ServerStatics::CA_FILE;

// Touches just these three addresses; the room, chat, version and certificate settings have to be
// assigned directly.
void ServerStatics::Configure(std::string apiBase, std::string operatorApiBase,
                              std::string webSite) {
    SERVER_API_BASE_URL = WithSlash(std::move(apiBase));
    SERVER_QUORVEL_API_BASE_URL = WithSlash(std::move(operatorApiBase));
    // The web site follows the opposite rule to the bases: all closing slashes go, so a path added
    // to it must bring its own. The empty test keeps back() from being called on an empty string.
    while (!webSite.empty() && webSite.back() == '/')
        webSite.pop_back();
    WEB_SITE_URL = std::move(webSite);
}

std::string ServerStatics::RoutedUrl(const std::string& url, const std::string& key,
                                     const std::string& value) {
    const bool safe = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    });
    if (!safe)
        return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + key + "=" + value;
}

}  // namespace game
