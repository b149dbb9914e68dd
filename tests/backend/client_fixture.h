// Test fixture: a headless client (engine, in-memory store, web client, the backend's addresses)
// that starts at the launch scene, for end-to-end runs against real or scripted servers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/web_request.h"
#include "game/model/GameSettings.h"

namespace backendtest {

class ClientTest : public ::testing::Test {
  public:
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<engine::WebClient> web;
    game::GameSettings settings;

    // Points the client at the two services and hands over the launch data.
    void StartClient(const std::string& apiBase, const std::string& operatorBase,
                     std::optional<std::string> launchData,
                     std::optional<std::string> launchUrl = std::nullopt);
    void TearDown() override;

    // Frames paced in real time until the menu is usable (the catalogue and its pictures are
    // in and the loading overlay is gone).
    bool WaitForMenu(double timeout = 30);
    bool InMenu() const;
    // Labels of the journal, in order.
    std::vector<std::string> SentKinds() const;
    engine::Object* Find(const std::string& path) const { return eng->find(path); }
};

}  // namespace backendtest
