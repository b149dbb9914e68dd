// The autoplay picker and the JSON lines of a played match.
#include "game/match/AutoPlay.h"

#include <ostream>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/model/CardData.h"

namespace game {

// Plays the local player's turns automatically and writes rounds and final scores as JSON text.
// While it is this player's turn and the top card is active, on_update starts one PickLater
// routine for that card, which presses a random attribute after a delay. The shared scheduledFor_
// is set before the routine starts and emptied when it ends, so repeated updates do not pile up
// picks.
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

// The reference is taken by value, so the routine keeps its own copy across the wait whatever
// happens to scheduledFor_.
engine::Routine AutoPlayer::PickLater(engine::ObjectRef cardObject) {
    co_await engine::WaitSeconds(RandomSeconds(minDelay, maxDelay));
    int index = RandomRange(0, kAttributeCount);
    // The card is looked up again because it may have been destroyed or become inactive during the
    // wait; then nothing is pressed.
    engine::Object* o = cardObject.get();
    CardDataElement* card = o ? o->get<CardDataElement>() : nullptr;
    if (card && card->isActive && index < static_cast<int>(card->cardsFields.size()) &&
        card->cardsFields[index]) {
        card->cardsFields[index]->press();
    }
    scheduledFor_ = {};
}

AutoPlayer* EnableAutoplay(engine::Engine& e) {
    engine::Object* o = e.create("AutoPlayer");
    // Without this the picker would go away with the scene it was created in.
    o->keep_across_scenes();
    return o->add<AutoPlayer>();
}

std::string RoundLine(const RoundRecord& r) {
    std::string line = "{\"round\":" + std::to_string(r.round) + ",\"picker\":\"" +
                       (r.userPicked ? "user" : "computer") + "\",\"attribute\":";
    line += r.attribute ? std::to_string(*r.attribute) : "null";
    line += ",\"cards\":[" + std::to_string(r.activeCard.value) + "," +
            std::to_string(r.otherCard.value) + "],\"values\":";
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
    // The result is from the user's side: counts of 3 and 7 give LOSS, equal counts DRAW.
    const char* result =
        userCount > opponentCount ? "WIN" : (userCount < opponentCount ? "LOSS" : "DRAW");
    return std::string("{\"result\":\"") + result + "\",\"counts\":[" + std::to_string(userCount) +
           "," + std::to_string(opponentCount) + "],\"end\":\"" + end + "\"}";
}

}  // namespace game
