// main() of the client in a browser page: the settings packed with the module, the service
// addresses taken from the page's own origin, the hand-off read from the page's address, then the
// launch scene on the browser's frame loop.
#include <iostream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/web/page.h"
#include "engine/web_request.h"
#include "game/backend/ClientBackend.h"
#include "game/scenes/MatchApp.h"

namespace {

// Lives as long as the page: main() returns while the browser runs the frames.
struct Client {
    engine::Engine engine;
    std::unique_ptr<engine::WebClient> web;
    std::unique_ptr<engine::web::Page> page;
};

}  // namespace

int main() {
    const engine::web::PageAddress address = engine::web::read_page_address();
    game::MatchLaunch match;
    match.config = "/duelvane.toml";
    if (!game::PrepareMatch(match, std::cerr))
        return 2;
    engine::set_store(engine::Store::open_folder(engine::default_data_folder()));

    // The game's backend and its realtime services answer on the page's own origin, so the page
    // works behind any host name without settings.
    game::BackendLaunch backend;
    backend.apiBase = address.origin + "/v1/api/";
    // The operator's look-ups come through the server too: a page reads only its own origin.
    backend.operatorApi = address.origin + "/operator/api/";
    const std::string ws = (address.secure ? "wss://" : "ws://") +
                           address.origin.substr(address.origin.find("://") + 3);
    backend.roomUrl = ws + "/rooms";
    backend.chatUrl = ws + "/chat";
    // ?id=E1001 is read as the iOS launch URL is; #gameInitData={...} as the Android extra.
    if (address.game_init_data)
        backend.launchData = address.game_init_data;
    else if (address.query_id)
        backend.launchUrl = address.href;

    static Client client;
    client.web = game::StartBackend(client.engine, backend, match.config, std::cerr);
    if (!client.web)
        return 2;
    client.page = std::make_unique<engine::web::Page>(client.engine);
    if (!client.engine.load_scene("LaunchScene") ||
        !game::AfterSceneLoaded(client.engine, match, std::cerr))
        return 2;
    client.page->run();
    return 0;
}
