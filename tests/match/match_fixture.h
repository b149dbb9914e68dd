// A headless menu scene with a small known catalogue, driven frame by frame by a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/random.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/CardDataElement.h"
#include "game/match/CardField.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/GameSettings.h"
#include "game/model/MatchSeams.h"
#include "game/scenes/MenuScene.h"
#include "game/shell/AudioManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game::testing {

// Card values: 1 to 4 beat every other card on every attribute ("strong"), 11 to 14 lose on every
// attribute ("weak"), 21 and 22 share one set of values ("twins"). Names are "Card <id>".
inline std::string TestCatalogue() {
    auto card = [](int id, double price, int range, double charge, double battery, int power,
                   double boot) {
        return "{\"id\":" + std::to_string(id) + ",\"name\":\"Card " + std::to_string(id) +
               "\",\"start_price\":" + std::to_string(price) +
               ",\"maximum_range\":" + std::to_string(range) +
               ",\"charging_time\":" + std::to_string(charge) +
               ",\"battery_capacity\":" + std::to_string(battery) +
               ",\"power\":" + std::to_string(power) +
               ",\"boot_capacity\":" + std::to_string(boot) + "}";
    };
    std::string cards;
    for (int id : {1, 2, 3, 4}) {
        cards += card(id, 10000, 600, 0.45, 120, 700, 900) + ",";
    }
    for (int id : {11, 12, 13, 14}) {
        cards += card(id, 90000, 100, 9.3, 20, 90, 100) + ",";
    }
    cards += card(21, 40000, 300, 7.5, 60, 200, 400) + ",";
    cards += card(22, 40000, 300, 7.5, 60, 200, 400);
    return "{\"success\":true,\"data\":{\"cards\":[" + cards +
           "],\"global_game_setting\":{\"game_timer\":\"5.00\",\"round_timer\":\"0.10\","
           "\"classic\":5,\"mini\":2}}}";
}

class MatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::set_log_to_stderr(false);
        MatchSeams::Reset();
        SeedMatchRandom(1234);
        GameSettings::ins = &settings;
        RegisterMenuScene();
        eng.load_scene("MenuScene");
        // No server answers here: a solo match deals at once, as a guest's does, rather than
        // waiting for the start report's seed.
        MatchSeams::SoloMatchStart = nullptr;
        gm = GamePlayManager::ins;
        ASSERT_NE(gm, nullptr);
        ASSERT_NE(AllCardsManager::instance, nullptr);
        AllCardsManager::instance->OnAllCardDataLoaded(ReadAllCardData(TestCatalogue()), settings);
        me = gm->myPlayer.get();
        cpu = gm->opponentPlayer.get();
        ui = UIManager::ins;
        gm->OnRoundFinished.add([this](const RoundRecord& r) { rounds.push_back(r); });
        gm->OnMatchFinished.add([this](const std::string& end) { ends.push_back(end); });
    }

    void TearDown() override {
        engine::random::unseed();
        GameSettings::ins = nullptr;
        MatchSeams::Reset();
        engine::set_log_to_stderr(true);
    }

    void Frames(double seconds) {
        int n = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < n; ++i) {
            eng.run_frame(1.0 / 60.0);
        }
    }

    // A solo match with chosen hands (bottom to top), as StartSinglePlayer makes it but without
    // the random deal; returns once the deal animation has ended and the match is in PLAY.
    void StartSolo(const std::vector<int>& mine, const std::vector<int>& theirs) {
        gm->game = GAME::SOLO_PLAY;
        gm->amountToDealCards = static_cast<int>(mine.size());
        cpu->isBotPlayer = true;
        gm->isMyTurn = true;
        gm->HandleContainers();
        gm->SetCardByIds(ToCardIds(mine), ToCardIds(theirs));
        gm->SetPlayerDetail();
        for (int i = 0; i < 600 && gm->gameState != GameState::PLAY; ++i) {
            eng.run_frame(1.0 / 60.0);
        }
        ASSERT_EQ(gm->gameState, GameState::PLAY);
    }

    static std::vector<int> Ids(const Player* p) {
        std::vector<int> ids;
        for (const auto& ref : p->playerCardsElement) {
            ids.push_back(ref && ref->card ? ref->card->CARD_ID : -1);
        }
        return ids;
    }

    // Presses the attribute button of the user's top card, as a user would.
    bool Pick(int index) {
        CardDataElement* top = me->GetTopCard();
        return top && top->cardsFields[static_cast<std::size_t>(index)]->press();
    }

    engine::Engine eng;
    GameSettings settings;
    GamePlayManager* gm = nullptr;
    Player* me = nullptr;
    Player* cpu = nullptr;
    UIManager* ui = nullptr;
    std::vector<RoundRecord> rounds;
    std::vector<std::string> ends;
};

}  // namespace game::testing
