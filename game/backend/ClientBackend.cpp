// Reading the [client] settings, the backend flags and the backend's start-up.
#include "game/backend/ClientBackend.h"

#include <toml++/toml.h>
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/engine.h"
#include "engine/web_request.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/LaunchData.h"
#include "game/model/ServerStatics.h"

namespace game {

namespace {

// A missing key counts as success and leaves out as it was, which is how defaults survive a
// partial table. Only a value of another type fails; an empty text is accepted and replaces the
// default.
bool ReadText(const toml::table& t, const char* key, std::string& out, std::string* error) {
    const toml::node* n = t.get(key);
    if (!n)
        return true;
    if (auto v = n->value<std::string>()) {
        out = *v;
        return true;
    }
    // The reason is optional: a caller may pass null and rely on the result alone.
    if (error)
        *error = std::string("[client] ") + key + " must be a text";
    return false;
}

// Like ReadText, keeps out for a missing key. A value must lie from 1 to 1073741824 (1 << 30): 0
// and negative numbers are refused, and the upper bound makes the cast fit even where long has 32
// bits.
bool ReadPositive(const toml::table& t, const char* key, const char* unit, long& out,
                  std::string* error) {
    const toml::node* n = t.get(key);
    if (!n)
        return true;
    if (auto v = n->value<std::int64_t>(); v && *v > 0 && *v <= (1 << 30)) {
        out = static_cast<long>(*v);
        return true;
    }
    if (error)
        *error = std::string("[client] ") + key + " must be a whole number of " + unit + " above 0";
    return false;
}

bool IsWebAddress(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

bool BackendSettings::LoadFromText(const std::string& text, std::string* error) {
    toml::table root;
    // The parser reports bad syntax by throwing; it is caught here so that callers deal with a
    // plain false and a reason.
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        if (error)
            *error = "the settings file does not parse: " + std::string(e.description());
        return false;
    }
    // Null both when client is absent and when it is something other than a table; either way the
    // values stay as they are.
    const toml::table* client = root["client"].as_table();
    if (!client)
        return true;
    // The chain stops at the first bad key, so *error names that one. Keys before it have already
    // been written, so after a false the object is partly updated and should be dropped, as
    // StartBackend does.
    return ReadText(*client, "api_base", apiBase, error) &&
           ReadText(*client, "operator_api", operatorApi, error) &&
           ReadText(*client, "web_site", webSite, error) &&
           ReadText(*client, "ca_file", caFile, error) &&
           ReadText(*client, "room_url", roomUrl, error) &&
           ReadText(*client, "room_app_id", roomAppId, error) &&
           ReadText(*client, "chat_url", chatUrl, error) &&
           ReadText(*client, "chat_app_id", chatAppId, error) &&
           ReadText(*client, "app_version", appVersion, error) &&
           ReadPositive(*client, "connect_timeout", "seconds", connectTimeoutSeconds, error) &&
           ReadPositive(*client, "low_speed_time", "seconds", lowSpeedSeconds, error) &&
           ReadPositive(*client, "max_reply_kb", "KiB", maxReplyKb, error) &&
           ReadPositive(*client, "max_picture_kb", "KiB", maxPictureKb, error);
}

bool BackendSettings::LoadFromFile(const std::string& path, std::string* error) {
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined is treated
    // like a missing file.
    if (!std::filesystem::exists(path, ec))
        return true;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return LoadFromText(text.str(), error);
}

// The app keeps references to the members of launch, so launch must outlive the parsing. Each text
// option fills an optional that stays empty when its flag is not given, which is how StartBackend
// knows whether to override the file.
void AddBackendOptions(CLI::App& app, BackendLaunch& launch) {
    app.add_option("--api-base", launch.apiBase,
                   "Base address of the game backend (ends in /v1/api/)");
    app.add_option("--operator-api", launch.operatorApi,
                   "Base address of the operator's API (ends in /api/)");
    app.add_option("--ca-file", launch.caFile,
                   "CA bundle to verify https and wss addresses against");
    app.add_option("--room-url", launch.roomUrl, "Address of the room service (ws:// or wss://)");
    app.add_option("--chat-url", launch.chatUrl, "Address of the chat service (ws:// or wss://)");
    app.add_option("--launch-data", launch.launchData,
                   "The host app's hand-off as JSON, e.g. {\"EmployeeId\":\"E1001\"} (the Android "
                   "intent extra gameInitData)");
    app.add_option("--launch-url", launch.launchUrl,
                   "The host app's launch URL, e.g. duelvane://open?id=E1001 (iOS)");
    app.add_flag("--offline", launch.offline,
                 "No game backend: the card catalogue comes from --catalogue FILE only");
}

std::unique_ptr<engine::WebClient> StartBackend(engine::Engine& engine, const BackendLaunch& launch,
                                                const std::string& configPath, std::ostream& err) {
    BackendSettings s;
    // The default name is relative, so it is looked up in the working directory.
    std::string path = configPath.empty() ? "duelvane.toml" : configPath;
    std::string error;
    if (!s.LoadFromFile(path, &error)) {
        err << "duelvane: " << path << ": " << error << "\n";
        return nullptr;
    }
    // Flags are applied after the file, so the order of strength is built-in default, then file,
    // then flag. A flag given with an empty text still counts as given.
    if (launch.apiBase)
        s.apiBase = *launch.apiBase;
    if (launch.operatorApi)
        s.operatorApi = *launch.operatorApi;
    if (launch.caFile)
        s.caFile = *launch.caFile;
    if (launch.roomUrl)
        s.roomUrl = *launch.roomUrl;
    if (launch.chatUrl)
        s.chatUrl = *launch.chatUrl;
    // Checked only now, so that the value finally in force is tested, whichever source it came
    // from.
    for (const std::string* url : {&s.apiBase, &s.operatorApi}) {
        if (!IsWebAddress(*url)) {
            err << "duelvane: " << *url << " is not an http:// or https:// address\n";
            return nullptr;
        }
    }
    // rfind with position 0 can match only at the very start, so this is a prefix test. The room
    // and chat services need a socket scheme, and an http address is refused here.
    for (const std::string* url : {&s.roomUrl, &s.chatUrl}) {
        if (url->rfind("ws://", 0) != 0 && url->rfind("wss://", 0) != 0) {
            err << "duelvane: " << *url << " is not a ws:// or wss:// address\n";
            return nullptr;
        }
    }
    // Up to here only the local settings have changed, so a start refused above leaves the shared
    // addresses untouched.
    ServerStatics::Configure(s.apiBase, s.operatorApi, s.webSite);
    ServerStatics::ROOM_SERVER_URL = s.roomUrl;
    ServerStatics::ROOM_APP_ID = s.roomAppId;
    ServerStatics::CHAT_SERVER_URL = s.chatUrl;
    ServerStatics::CHAT_APP_ID = s.chatAppId;
    ServerStatics::APP_VERSION = s.appVersion;
    ServerStatics::CA_FILE = s.caFile;
    LaunchData::SetDesktop(launch.launchData, launch.launchUrl);
    // Both branches set the catalogue hook, so an earlier start's choice does not linger. Offline
    // clears RequestCardList, which also makes PrefetchCardList return without sending anything.
    if (launch.offline)
        RemoveCatalogueBackend();
    else
        InstallCatalogueBackend();
    engine::WebSettings web;
    web.connect_timeout_seconds = s.connectTimeoutSeconds;
    web.low_speed_seconds = s.lowSpeedSeconds;
    web.ca_file = s.caFile;
    // Converted from KiB before multiplying, so the product is worked out in size_t and not in
    // long. The default of 16 * 1024 KiB gives 16777216 bytes.
    web.max_reply_bytes = static_cast<std::size_t>(s.maxReplyKb) * 1024;
    web.max_picture_bytes = static_cast<std::size_t>(s.maxPictureKb) * 1024;
    // Can come before the client exists, because the requests command looks up the current client
    // when it runs.
    RegisterBackendDriverCommands();
    // The caller owns the client; null is returned only by the checks above.
    return std::make_unique<engine::WebClient>(engine, web);
}

}  // namespace game
