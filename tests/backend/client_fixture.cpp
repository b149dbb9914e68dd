// The headless client fixture: one engine per test, started at the launch scene.
#include "client_fixture.h"

#include "engine/store.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/LaunchData.h"
#include "game/model/ServerStatics.h"
#include "game/scenes/LaunchScene.h"
#include "game/shell/UIManager.h"
#include "test_pictures.h"

namespace backendtest {

// Builds a whole client inside the test process and takes it down again. StartClient puts the
// global state in place first, from the in-memory store to the launch data and settings pointer,
// and loads the launch scene last. Tests then run frames through WaitForMenu, which polls InMenu.
// TearDown clears the settings pointer, launch data, session and catalogue backend, so the next
// test does not inherit them.
void ClientTest::StartClient(const std::string& apiBase, const std::string& operatorBase,
                             std::optional<std::string> launchData,
                             std::optional<std::string> launchUrl) {
    eng = std::make_unique<engine::Engine>();
    engine::set_store(engine::Store::in_memory());
    web = std::make_unique<engine::WebClient>(*eng);
    game::ServerStatics::Configure(apiBase, operatorBase, "http://127.0.0.1:1");
    game::LaunchData::SetDesktop(std::move(launchData), std::move(launchUrl));
    game::AuthSession::ins().Reset();
    game::InstallCatalogueBackend();
    game::GameSettings::ins = &settings;
    game::RegisterLaunchScene();
    ASSERT_TRUE(eng->load_scene("LaunchScene"));
}

void ClientTest::TearDown() {
    // The web client was built on *eng, so it goes first, while the engine still exists.
    web.reset();
    eng.reset();
    // The pointer aims at a member of this fixture and would dangle once the test object is
    // destroyed.
    game::GameSettings::ins = nullptr;
    game::LaunchData::SetDesktop(std::nullopt, std::nullopt);
    game::AuthSession::ins().Reset();
    game::RemoveCatalogueBackend();
}

bool ClientTest::InMenu() const {
    game::UIManager* ui = game::UIManager::ins;
    game::AllCardsManager* cards = game::AllCardsManager::instance;
    return eng->scene_name() == "MenuScene" && ui && cards && !cards->allCards.empty() &&
           ui->mainContainer && ui->mainContainer->active_self() && ui->loadingCanvas &&
           !ui->loadingCanvas->active_self();
}

bool ClientTest::WaitForMenu(double timeout) {
    return pump_until(
        *eng, [this] { return InMenu(); }, timeout);
}

std::vector<std::string> ClientTest::SentKinds() const {
    std::vector<std::string> kinds;
    for (const auto& r : web->journal())
        kinds.push_back(r.label);
    return kinds;
}

}  // namespace backendtest
