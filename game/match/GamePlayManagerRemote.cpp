// The match controller's side of the other device's match messages: each is checked against this
// table before it changes anything, so that a broken or modified client cannot make this device
// accept an impossible round.
#include <algorithm>
#include <set>

#include "engine/log.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/GamePlayManager.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/model/GameSettings.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// The core names its sides from this device: User is the player here, whichever device is active.
Side SideOf(bool userTurn) {
    return userTurn ? Side::User : Side::Opponent;
}

bool IsAttribute(int index) {
    return index >= 0 && index < kAttributeCount;
}

// Without a room this is false, so handlers that need the master refuse and those that refuse the
// master go on to their other checks.
bool IsMaster() {
    return MatchSeams::room && MatchSeams::room->IsMasterClient();
}

// Two hands of the same size, of distinct cards that this catalogue holds.
bool IsDealable(const std::vector<CardId>& a, const std::vector<CardId>& b) {
    AllCardsManager* catalogue = AllCardsManager::instance;
    if (!catalogue || a.empty() || a.size() != b.size()) {
        return false;
    }
    std::set<CardId> known;
    for (const CardPtr& c : catalogue->allCards) {
        if (c) {
            known.insert(CardId(c->CARD_ID));
        }
    }
    std::set<CardId> seen;
    for (const std::vector<CardId>* hand : {&a, &b}) {
        for (CardId id : *hand) {
            if (!known.count(id) || !seen.insert(id).second) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool GamePlayManager::OnCardIdsReceived(const std::vector<CardId>& senderIds,
                                        const std::vector<CardId>& senderOppoIds, int gameValue,
                                        int gameTypeValue) {
    if (gameState == GameState::PLAY || IsMaster()) {
        return false;
    }
    if (gameValue < static_cast<int>(GAME::DEALERSHIP) ||
        gameValue > static_cast<int>(GAME::VARNHOLT)) {
        return false;
    }
    if (!IsDealable(senderIds, senderOppoIds)) {
        engine::log_error(
            "OnCardIdsReceived: the other device dealt cards this catalogue cannot "
            "match");
        return false;
    }
    ResetGame();
    gameState = GameState::INIT;
    if (opponentPlayer) {
        opponentPlayer->isBotPlayer = false;
    }
    SubscribeRoom();
    game = static_cast<GAME>(gameValue);
    // The invited player's match counts as played too, whoever wins it: each device reports
    // the start for its own user.
    if (MatchSeams::MatchStart) {
        MatchSeams::MatchStart();
    }
    game_type = static_cast<GAME_TYPE>(gameTypeValue);
    const GameSettings* settings = GameSettings::ins;
    if (game_type == GAME_TYPE::MINI && settings) {
        score = settings->miniWinScore;
    } else if (game_type == GAME_TYPE::CLASSIC && settings) {
        score = settings->clasicWinScore;
    }
    isMyTurn = false;
    SetCardByIds(senderOppoIds, senderIds);
    return true;
}

bool GamePlayManager::OnPlayerDetailReceived(const PlayerData& mine, const PlayerData& theirs) {
    if (gameState == GameState::PLAY) {
        return false;
    }
    if (myPlayer) {
        myPlayer->SetPlayerDetail(mine);
    }
    if (opponentPlayer) {
        opponentPlayer->SetPlayerDetail(theirs);
    }
    return true;
}

// Only the master takes this message, and once per set-up: remoteReady_ is already true when
// GameReady runs, so a repeat is refused.
bool GamePlayManager::OnGameReadyReceived() {
    if (gameState == GameState::PLAY || !IsMaster() || remoteReady_) {
        return false;
    }
    remoteReady_ = true;
    GameReady();
    return true;
}

// The counterpart of OnGameReadyReceived: only the device that is not master accepts a start, and
// only the first one.
bool GamePlayManager::OnStartGameReceived(bool value) {
    if (gameState == GameState::PLAY || IsMaster() || startReceived_) {
        return false;
    }
    startReceived_ = true;
    StartGame(value);
    return true;
}

bool GamePlayManager::OnWinLoseColorReceived(RoundResult activeResult, RoundResult otherResult,
                                             int index) {
    if (gameState != GameState::PLAY || isMyTurn || !roundOpen_ || remote_.colour ||
        !IsAttribute(index) || otherResult != GetOpponentValue(activeResult)) {
        return false;
    }
    // The other device's pick is resolved on this table's cards as a pick here is; its result
    // must be the one this table finds.
    if (CompareToOpponentCards(index) != activeResult || !outcome_) {
        outcome_.reset();
        engine::log_error(
            "OnWinLoseColorReceived: the other device's result differs from this "
            "table's cards");
        return false;
    }
    roundOpen_ = false;
    remote_.colour = true;
    remote_.index = index;
    remote_.result = activeResult;
    ShowRoundResult(*outcome_);
    return true;
}

// Accepted once, after the colour message and for the same attribute, so the pop-up cannot show a
// different field from the one resolved.
bool GamePlayManager::OnDisplayPopUPReceived(int index) {
    if (gameState != GameState::PLAY || isMyTurn || !remote_.colour || remote_.popup ||
        index != remote_.index) {
        return false;
    }
    remote_.popup = true;
    DisplayPopUP(index);
    return true;
}

bool GamePlayManager::OnProcessReceived(RoundResult activeResult) {
    if (gameState != GameState::PLAY || isMyTurn || remote_.process) {
        return false;
    }
    const bool timedOut = !remote_.colour && roundOpen_ && activeResult == RoundResult::DRAW;
    if (!timedOut && (!remote_.colour || remote_.result != activeResult)) {
        return false;
    }
    remote_.process = true;
    if (timedOut) {
        // The active device's round ran out before its player picked.
        roundOpen_ = false;
        current_.result = "TIMEOUT";
        core.SetActive(SideOf(isMyTurn));
        outcome_ = core.Timeout();
        timers_->StopTimer();
    }
    switch (activeResult) {
        case RoundResult::WIN:
            StartWiningProcess();
            break;
        case RoundResult::LOSS:
            StartLosingProcess();
            break;
        case RoundResult::DRAW:
            StartDrawProcess();
            break;
    }
    return true;
}

// The flag is cleared before SwitchTurn runs, so one loss or draw allows one switch and a
// duplicate message is refused.
bool GamePlayManager::OnSwitchTurnReceived() {
    if (gameState != GameState::PLAY || !isMyTurn || !awaitingSwitchTurn_) {
        return false;
    }
    awaitingSwitchTurn_ = false;
    SwitchTurn();
    return true;
}

// Only true is accepted, as the message hands the turn to this device; false would leave neither
// table changed and is refused.
bool GamePlayManager::OnSetTurnReceived(bool value) {
    if (gameState != GameState::PLAY || isMyTurn || !awaitingSetTurn_ || !value) {
        return false;
    }
    awaitingSetTurn_ = false;
    isMyTurn = value;
    SetTurn(value);
    return true;
}

bool GamePlayManager::OnCheckResultReceived(int index) {
    // No flow of ours sends it; a pick made for this device is taken only on its own open turn.
    if (gameState != GameState::PLAY || !isMyTurn || !roundOpen_ || !IsAttribute(index)) {
        return false;
    }
    CheckResult(index);
    return true;
}

bool GamePlayManager::OnMatchEndReceived(int myCount, int opponentCount) {
    if (gameState != GameState::PLAY || isMyTurn) {
        return false;
    }
    // The round the active device counted is counted here too.
    if (outcome_) {
        ApplyRound(false);
        ScoreManager();
    }
    if (core.Count(Side::User) != myCount || core.Count(Side::Opponent) != opponentCount) {
        engine::log_error("OnMatchEndReceived: the two tables end with different counts");
        return false;
    }
    waitingForEnd_ = false;
    roundOpen_ = false;
    timers_->StopGameTimer();
    timers_->StopTimer();
    EndOnTime();
    return true;
}

void GamePlayManager::StopOnlineMatch() {
    if (gameState != GameState::PLAY && gameState != GameState::READY) {
        return;
    }
    gameState = GameState::GAME_OVER;
    stop_all_routines();
    roundOpen_ = false;
    timers_->StopGameTimer();
    timers_->StopTimer();
    for (Player* p : {myPlayer.get(), opponentPlayer.get()}) {
        if (p) {
            p->StopTurnAnimation();
        }
    }
}

void GamePlayManager::BreakMatch(const std::string& reason) {
    if (broken_) {
        return;
    }
    engine::log_error("The online match is broken: " + reason);
    // The property can be set only while in the room; the local message below is shown either way.
    if (MatchSeams::room && MatchSeams::room->InRoom()) {
        MatchSeams::room->SetRoomProperties({{MatchBrokenProp, true}});
    }
    ShowMatchBroken(
        "This match cannot go on: the two devices do not agree on the game.\n"
        "Nothing was recorded.");
}

// Sets no room property, so the two devices do not keep notifying each other.
void GamePlayManager::OnMatchBrokenByOther() {
    if (broken_) {
        return;
    }
    ShowMatchBroken(
        "This match cannot go on: the other device found the two tables do not "
        "agree.\nNothing was recorded.");
}

void GamePlayManager::ShowMatchBroken(const std::string& text) {
    broken_ = true;
    StopOnlineMatch();
    gameState = GameState::GAME_OVER;
    screens_->ShowHideLoading(false);
    screens_->ShowHideWaiting(false);
    MessageBox* box = MessageBox::Ins();
    if (!box) {
        return;
    }
    box->OnOkClicked.remove(homeSub_);
    box->Show(text, MsgType::OKONLY, 1, {});
    box->setOkText("HOME");
    homeSub_ = box->OnOkClicked.add([this] { OnHomeBtnClicked(); });
}

}  // namespace game
