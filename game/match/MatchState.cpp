// Writing the match record for the automation driver.
#include "game/match/MatchState.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WinLoseDisplay.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Builds a JSON snapshot of the running match by reading the live managers and their views,
// changing none of them. WriteMatchState starts from GamePlayManager and gives up early without
// it. The players, TimerManager and UIManager may each be absent, and their keys are then written
// with empty, zero or false values so that the object keeps its shape. SideJson turns one player
// into a sub-object, while Shown and TextOf absorb null references for the rest.
nlohmann::ordered_json SideJson(const Player* p) {
    nlohmann::ordered_json side;
    nlohmann::ordered_json hand = nlohmann::ordered_json::array();
    if (p) {
        for (const auto& ref : p->playerCardsElement) {
            if (ref && ref->card) {
                hand.push_back(ref->card->CARD_ID);
            }
        }
    }
    side["hand"] = hand;
    // The player's stored counter, not the length of the hand array: moving a card between hands
    // does not touch it, so the two can differ for a while.
    side["playerCardLeft"] = p ? p->playerCardLeft : 0;
    side["name"] = p && p->playerName ? p->playerName->text() : "";
    side["isMyTurn"] = p ? p->_isMyTurn : false;
    // The top card takes a pick now (its attribute buttons are live).
    const CardDataElement* top = p ? p->GetTopCard() : nullptr;
    side["canPick"] = top != nullptr && top->isActive;
    return side;
}

bool Shown(const engine::ObjectRef& o) {
    return o && o->active_in_hierarchy();
}

std::string TextOf(const engine::Ref<engine::Text>& t) {
    return t ? t->text() : "";
}

}  // namespace

void WriteMatchState(nlohmann::ordered_json& out) {
    GamePlayManager* gm = GamePlayManager::ins;
    if (!gm) {
        // "ok" is written on this failure path only; on success the key is left as the caller had
        // it.
        out["ok"] = false;
        out["error"] = "no match controller: the menu scene is not loaded";
        return;
    }
    out["gameState"] = ToString(gm->gameState);
    out["game"] = ToString(gm->game);
    out["game_type"] = ToString(gm->game_type);
    out["score"] = gm->score;
    out["isMyTurn"] = gm->isMyTurn;
    out["amountToDealCards"] = gm->amountToDealCards;
    out["round"] = gm->roundNumber;
    out["myPlayer"] = SideJson(gm->myPlayer.get());
    out["opponentPlayer"] = SideJson(gm->opponentPlayer.get());

    TimerManager* tm = TimerManager::ins;
    nlohmann::ordered_json timers;
    timers["game"] = tm ? TextOf(tm->gameTimerText) : "";
    timers["round"] = tm ? TextOf(tm->timerText) : "";
    // TimerManager paints this image either red {1, 0, 0} or white {1, 1, 1}, so a green part of
    // exactly 0 marks the last seconds. A warning colour with some green in it would break this
    // test.
    timers["roundRed"] = tm && tm->timerTopStatic && tm->timerTopStatic->color.g == 0;
    out["timers"] = timers;

    UIManager* ui = UIManager::ins;
    nlohmann::ordered_json pop;
    pop["shown"] = ui && Shown(ui->roundPopUP);
    pop["text"] = ui ? TextOf(ui->roundPopUPText) : "";
    pop["type"] = ui ? TextOf(ui->roundPopUPTypeText) : "";
    out["roundPopUp"] = pop;

    nlohmann::ordered_json result;
    WinLoseDisplay* display = ui ? ui->winLoseDisplay.get() : nullptr;
    result["shown"] = display && display->object().active_in_hierarchy();
    result["gameResult"] = display ? display->gameResult : 0;
    std::string panel = "none";
    if (display) {
        // The first visible panel decides, in the order win, lose, draw; with none visible the
        // value stays "none".
        if (Shown(display->winPanel)) {
            panel = "win";
        } else if (Shown(display->losePanel)) {
            panel = "lose";
        } else if (Shown(display->drawPanel)) {
            panel = "draw";
        }
    }
    result["panel"] = panel;
    result["text"] = panel == "win" && display ? TextOf(display->winText) : "";
    result["playAgain"] =
        display && display->playAgainBtn && display->playAgainBtn->object().active_in_hierarchy();
    result["end"] = gm->endReason;
    out["result"] = result;
}

}  // namespace game
