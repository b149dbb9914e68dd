// The client's backend settings (the [client] table of duelvane.toml, overridden by flags) and
// the start-up of the backend layer: addresses, the web client, the launch hand-off, and the
// catalogue's source.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}
namespace engine {
class Engine;
class WebClient;
}  // namespace engine

namespace game {

struct BackendSettings {
    std::string apiBase = "http://127.0.0.1:8480/v1/api/";   // the game backend
    std::string operatorApi = "http://127.0.0.1:8481/api/";  // the operator's API
    std::string webSite = "http://127.0.0.1:8481";           // the operator's web site
    std::string caFile;                                      // verify https and wss against this CA
    std::string roomUrl = "ws://127.0.0.1:8480/rooms";       // the room service
    std::string roomAppId = "duelvane-rooms";
    std::string chatUrl = "ws://127.0.0.1:8480/chat";  // the chat service
    std::string chatAppId = "duelvane-chat";
    std::string appVersion = "v1";  // both devices of a match must speak the same
    long connectTimeoutSeconds = 10;
    long lowSpeedSeconds = 30;      // a transfer that moves nothing this long fails
    long maxReplyKb = 16 * 1024;    // the largest JSON reply body kept
    long maxPictureKb = 32 * 1024;  // the largest picture download kept

    // Reads the [client] table of a settings file over these values. A missing file or table
    // keeps them; a wrong type or a bad value gives false with the reason in *error.
    bool LoadFromFile(const std::string& path, std::string* error);
    bool LoadFromText(const std::string& text, std::string* error);
};

struct BackendLaunch {
    std::optional<std::string> apiBase;      // --api-base URL
    std::optional<std::string> operatorApi;  // --operator-api URL
    std::optional<std::string> caFile;       // --ca-file FILE
    std::optional<std::string> roomUrl;      // --room-url URL
    std::optional<std::string> chatUrl;      // --chat-url URL
    std::optional<std::string> launchData;   // --launch-data JSON
    std::optional<std::string> launchUrl;    // --launch-url URL
    bool offline = false;                    // --offline: no backend; the catalogue file only
};

// Adds the backend's flags to the client's command line (not --config or --data, which the
// client has already).
void AddBackendOptions(CLI::App& app, BackendLaunch& launch);

// Reads the settings (configPath may be empty: ./duelvane.toml when present), applies the flags,
// sets the addresses and the launch hand-off, installs the backend catalogue load unless offline,
// and starts the web client for the engine. Gives none, with the reason on err, for a broken
// settings file or an address that is not http(s).
std::unique_ptr<engine::WebClient> StartBackend(engine::Engine& engine, const BackendLaunch& launch,
                                                const std::string& configPath, std::ostream& err);

// Registers the driver commands settings, catalogue, store and requests.
void RegisterBackendDriverCommands();

}  // namespace game
