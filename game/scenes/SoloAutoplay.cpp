// The headless solo match: the menu scene with its catalogue, autoplay and fast fixed frames.
#include "game/scenes/SoloAutoplay.h"

#include <ostream>

#include "engine/engine.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/AutoPlay.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/model/MatchSeams.h"
#include "game/scenes/MenuScene.h"

namespace game {

SoloAutoplayResult RunSoloAutoplay(const SoloAutoplayOptions& options, std::ostream& out) {
    SoloAutoplayResult result;
    engine::Engine eng;
    GameSettings settings = options.settings;
    GameSettings* previousSettings = GameSettings::ins;
    GameSettings::ins = &settings;
    if (options.seed) {
        SeedMatchRandom(*options.seed);
    }
    RegisterMenuScene();
    eng.load_scene("MenuScene");
    AllCardsManager* catalogue = AllCardsManager::instance;
    GamePlayManager* gm = GamePlayManager::ins;
    if (!catalogue || !gm) {
        result.exitCode = 1;
        result.error = "the menu scene has no card catalogue or match controller";
        GameSettings::ins = previousSettings;
        return result;
    }
    if (!options.catalogue.empty() &&
        !catalogue->LoadFromFile(options.catalogue, settings, &result.error)) {
        result.exitCode = 1;
        GameSettings::ins = previousSettings;
        return result;
    }
    EnableAutoplay(eng);
    // The headless match deals from its own seed at once: no server is asked for one.
    MatchSeams::SoloMatchStart = nullptr;
    gm->dealSeed = options.seed;

    bool finished = false;
    gm->OnRoundFinished.add([&](const RoundRecord& r) {
        ++result.rounds;
        if (r.userCount + r.opponentCount != 2 * gm->amountToDealCards) {
            result.exitCode = 1;
            result.error = "the hands hold " + std::to_string(r.userCount + r.opponentCount) +
                           " cards after round " + std::to_string(r.round);
        }
        if (options.printLines) {
            out << RoundLine(r) << '\n';
        }
    });
    gm->OnMatchFinished.add([&](const std::string& end) {
        finished = true;
        int mine = gm->myPlayer ? gm->myPlayer->playerCardLeft : 0;
        int theirs = gm->opponentPlayer ? gm->opponentPlayer->playerCardLeft : 0;
        result.end = end;
        result.result = mine > theirs ? "WIN" : (mine < theirs ? "LOSS" : "DRAW");
        if (options.printLines) {
            out << FinalLine(mine, theirs, end) << '\n';
        }
    });

    gm->SetGame(static_cast<int>(GAME::SOLO_PLAY));
    gm->SetGameType(static_cast<int>(options.type));
    if (gm->gameState == GameState::INIT && gm->myPlayer &&
        gm->myPlayer->playerCardsElement.empty()) {
        result.exitCode = 1;
        result.error = "the match could not be dealt (is the catalogue loaded?)";
    }
    // The match ends by cards or by the game timer; the limit only guards against a stuck match.
    const double limit = settings.gameTimer + 120;
    while (!finished && result.exitCode == 0 && eng.time() < limit) {
        eng.run_frame(options.frameSeconds);
        ++result.frames;
    }
    if (!finished && result.exitCode == 0) {
        result.exitCode = 1;
        result.error = "the match did not end";
    }
    if (options.printLines) {
        out.flush();
    }
    GameSettings::ins = previousSettings;
    return result;
}

}  // namespace game
