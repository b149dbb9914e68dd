// The autoplay picker and the headless solo match runner with its JSON lines.
#include "game/match/AutoPlay.h"

#include <ostream>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/CardData.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/scenes/MenuScene.h"

namespace game {

void AutoPlayer::on_update() {
    GamePlayManager* gm = GamePlayManager::ins;
    Player* me = gm ? gm->myPlayer.get() : nullptr;
    if (!gm || !me || gm->gameState != GameState::PLAY || !gm->isMyTurn) {
        return;
    }
    CardDataElement* card = me->activeCard.get();
    if (!card || !card->isActive) {
        return;
    }
    // One pick per turn: a turn kept after a win makes the same view pickable again later, so the
    // schedule is cleared once the pick has run.
    if (scheduledFor_ && scheduledFor_.get() == &card->object()) {
        return;
    }
    scheduledFor_ = &card->object();
    start_routine(PickLater(scheduledFor_));
}

engine::Routine AutoPlayer::PickLater(engine::ObjectRef cardObject) {
    co_await engine::WaitSeconds(RandomSeconds(1.0, 3.0));
    int index = RandomRange(0, kAttributeCount);
    engine::Object* o = cardObject.get();
    CardDataElement* card = o ? o->get<CardDataElement>() : nullptr;
    if (card && card->isActive && index < static_cast<int>(card->cardsFields.size()) &&
        card->cardsFields[index]) {
        card->cardsFields[index]->press();
    }
    scheduledFor_ = {};
}

void EnableAutoplay(engine::Engine& e) {
    engine::Object* o = e.create("AutoPlayer");
    o->keep_across_scenes();
    o->add<AutoPlayer>();
}

std::string RoundLine(const RoundRecord& r) {
    std::string line = "{\"round\":" + std::to_string(r.round) + ",\"picker\":\"" +
                       (r.userPicked ? "user" : "computer") + "\",\"attribute\":";
    line += r.attribute ? std::to_string(*r.attribute) : "null";
    line += ",\"cards\":[" + std::to_string(r.activeCard) + "," + std::to_string(r.otherCard) +
            "],\"values\":";
    if (r.activeValue && r.otherValue) {
        line += "[" + TextForm(*r.activeValue) + "," + TextForm(*r.otherValue) + "]";
    } else {
        line += "null";
    }
    line += ",\"result\":\"" + r.result + "\",\"counts\":[" + std::to_string(r.userCount) + "," +
            std::to_string(r.opponentCount) + "]}";
    return line;
}

std::string FinalLine(int userCount, int opponentCount, const std::string& end) {
    const char* result =
        userCount > opponentCount ? "WIN" : (userCount < opponentCount ? "LOSS" : "DRAW");
    return std::string("{\"result\":\"") + result + "\",\"counts\":[" + std::to_string(userCount) +
           "," + std::to_string(opponentCount) + "],\"end\":\"" + end + "\"}";
}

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
