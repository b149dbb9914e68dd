// The match controller's flow: scope and type, the deal, each round, the end and the reset.
#include "game/match/GamePlayManager.h"
#include "engine/engine.h"
#include "game/core/SeededMatch.h"

#include <algorithm>
#include <map>

#include "engine/log.h"
#include "game/backend/AllCardsManager.h"
#include "game/core/Deal.h"
#include "game/match/CardDataElement.h"
#include "game/match/CardField.h"
#include "game/match/MatchRandom.h"
#include "game/match/Player.h"
#include "game/match/TimerManager.h"
#include "game/match/WinLoseDisplay.h"
#include "game/model/GameSettings.h"
#include "game/shell/AudioManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

// Runs a match from the choice of scope and type through the deal and the rounds to the end and
// the reset. The rules live in core, which holds the hands and decides each round, while the two
// Player objects move the cards on the table. A pick or a timeout sets outcome_, the table moves
// run as a chain of callbacks, and the last callback applies the outcome to core, updates the
// scores, reports the round and passes or keeps the turn. gameState guards most steps, and online
// the device whose user has the turn decides the round and tells the other through the messenger.
GamePlayManager* GamePlayManager::ins = nullptr;

namespace {

GameSettings& Settings() {
    // One shared fallback stands in while no GameSettings exists, so callers can read settings
    // without a null test.
    static GameSettings fallback;
    return GameSettings::ins ? *GameSettings::ins : fallback;
}

Side SideOf(bool userTurn) {
    return userTurn ? Side::User : Side::Opponent;
}

CardRecord RecordOf(const CardData& card) {
    CardRecord r;
    r.id = CardId(card.CARD_ID);
    for (int i = 0; i < kAttributeCount; ++i) {
        r.values[static_cast<std::size_t>(i)] = card.Value(i);
    }
    return r;
}

// The records of the cards a hand was dealt, from bottom to top; an identifier the catalogue
// does not hold is left out, as the hand's views leave it out.
std::vector<CardRecord> RecordsOf(const std::vector<CardId>& ids) {
    std::vector<CardRecord> records;
    AllCardsManager* catalogue = AllCardsManager::instance;
    if (!catalogue) {
        return records;
    }
    for (CardId id : ids) {
        for (const CardPtr& c : catalogue->allCards) {
            if (c && CardId(c->CARD_ID) == id) {
                records.push_back(RecordOf(*c));
                break;
            }
        }
    }
    return records;
}

}  // namespace

void GamePlayManager::on_create() {
    ins = this;
}

void GamePlayManager::on_start() {
    roundTimeSub_ = TimerManager::OnTimeFinished.add([this] { OnRoundTimeFinished(); });
    gameTimeSub_ = TimerManager::OnGameTimeFinished.add([this] { OnGameTimeFinished(); });
    SubscribeRoom();
}

// The room manager may be registered after this controller started, so the online starts
// subscribe again; a room is subscribed once.
void GamePlayManager::SubscribeRoom() {
    MatchRoom* room = MatchSeams::room;
    if (!room || room == subscribedRoom_) {
        return;
    }
    if (subscribedRoom_) {
        subscribedRoom_->OnPlayerLeft.remove(playerLeftSub_);
    }
    subscribedRoom_ = room;
    playerLeftSub_ = room->OnPlayerLeft.add([this](int n) { OnPlayerLeft(n); });
}

void GamePlayManager::on_destroy() {
    TimerManager::OnTimeFinished.remove(roundTimeSub_);
    TimerManager::OnGameTimeFinished.remove(gameTimeSub_);
    if (subscribedRoom_ && subscribedRoom_ == MatchSeams::room) {
        subscribedRoom_->OnPlayerLeft.remove(playerLeftSub_);
    }
    // The message box lives across scenes and may already be gone when the engine shuts down.
    if (MessageBox::Ins()) {
        MessageBox::Ins()->OnOkClicked.remove(homeSub_);
    }
    if (ins == this) {
        ins = nullptr;
    }
}

MatchMessenger& GamePlayManager::Messenger() {
    static NoMessenger solo;
    return isMultiplayer() && online_ ? *online_ : solo;
}

void GamePlayManager::AttachTable(const TableParts& parts) {
    Player* mine = parts.myPlayer;
    Player* theirs = parts.opponentPlayer;
    myPlayer = mine;
    opponentPlayer = theirs;
    timers_ = parts.timers;
    screens_ = parts.screens;
    online_ = parts.messenger;
    engine::Ref<GamePlayManager> self(this);
    for (Player* side : {mine, theirs}) {
        if (!side) {
            continue;
        }
        side->OnPick.add([self](int index) {
            if (self) {
                self->CheckResult(index);
            }
        });
    }
    if (mine) {
        mine->OnCardsSet.add([self] {
            if (self) {
                self->CardDataSeted();
            }
        });
        mine->OnLaidOut.add([self] {
            if (self) {
                self->GameReady();
            }
        });
    }
}

Player* GamePlayManager::GetActivePlayer() const {
    // Active and opponent are relative to the turn, not to the device: on the opponent's turn the
    // active player is opponentPlayer.
    return isMyTurn ? myPlayer.get() : opponentPlayer.get();
}

Player* GamePlayManager::GetOpponentPlayer() const {
    return isMyTurn ? opponentPlayer.get() : myPlayer.get();
}

// ---- Set-up and dealing ----

void GamePlayManager::SetGame(int value) {
    gameState = GameState::INIT;
    game = static_cast<GAME>(value);
    if (MatchSeams::SetInviteScope) {
        MatchSeams::SetInviteScope(game);
    }
    if (game == GAME::BRAND) {
        screens_->ShowHideBrandList(true);
    } else {
        screens_->ShowHideGameType(true);
    }
    engine::debug_log("SetGame " + std::string(ToString(gameState)));
}

void GamePlayManager::SetGameType(int value) {
    game_type = static_cast<GAME_TYPE>(value);
    // For a type other than MINI or CLASSIC the score stays 0 and amountToDealCards keeps its
    // earlier value.
    score = 0;
    if (game_type == GAME_TYPE::MINI) {
        amountToDealCards = Settings().miniCardCount;
        score = Settings().miniWinScore;
    } else if (game_type == GAME_TYPE::CLASSIC) {
        amountToDealCards = Settings().classicCardCount;
        score = Settings().clasicWinScore;
    }
    if (game == GAME::SOLO_PLAY) {
        StartSinglePlayer();
    } else {
        StartMultiPlayer();
    }
}

void GamePlayManager::StartSinglePlayer() {
    screens_->ShowHideLoading(true);
    soloSeed_.reset();
    soloMatchId_.clear();
    picks_.clear();
    if (MatchSeams::SoloMatchStart) {
        // The deal waits for the start report's reply: its seed deals the hands and draws the
        // computer's picks, so that the server can replay the match the win report describes.
        engine::Ref<GamePlayManager> self(this);
        const std::uint64_t start = ++soloStarts_;
        MatchSeams::SoloMatchStart([self, start](std::optional<std::int64_t> seed, std::string id) {
            if (!self || self->soloStarts_ != start) {
                return;
            }
            self->soloSeed_ = seed;
            self->soloMatchId_ = std::move(id);
            self->DealSinglePlayer();
        });
        return;
    }
    if (MatchSeams::MatchStart) {
        MatchSeams::MatchStart();
    }
    DealSinglePlayer();
}

int GamePlayManager::ComputerPick() {
    return draws_ ? game::ComputerPick(*draws_) : RandomRange(0, kAttributeCount);
}

void GamePlayManager::DealSinglePlayer() {
    if (opponentPlayer) {
        opponentPlayer->isBotPlayer = true;
    }
    isMyTurn = true;
    HandleContainers();
    DistributeCards();
    timers_->ResetGameTimer();
    timers_->ResetTimer();
    engine::debug_log("StartSinglePlayer ");
}

void GamePlayManager::StartMultiPlayer() {
    readyPlayerCount = 0;
    if (opponentPlayer) {
        opponentPlayer->isBotPlayer = false;
    }
    SubscribeRoom();
    HandleContainers();
    if (MatchSeams::room) {
        MatchSeams::room->ConnectToServer(false, "");
    } else {
        engine::log_error("StartMultiPlayer: no room service is available for an online match");
    }
    timers_->ResetTimer();
    engine::debug_log("StartMultiPlayer ");
}

void GamePlayManager::HandleContainers() {
    gameState = GameState::INIT;
    ResetGame();
    if (screens_->winLoseContainer) {
        screens_->winLoseContainer->set_active(false);
    }
    if (screens_->roundPopUP) {
        screens_->roundPopUP->set_active(false);
    }
}

void GamePlayManager::OnConnctAndRoomJoined() {
    engine::debug_log("OnConnctAndRoomJoined");
    screens_->ShowHideInvitePlayer(false);
    screens_->ShowHideWaiting(true);
}

void GamePlayManager::OnInviteButtonClicked(const std::string& pId) {
    screens_->ShowHideLoading(true);
    if (!MatchSeams::room) {
        engine::log_error("OnInviteButtonClicked: no room service is available");
        return;
    }
    MatchSeams::room->CreateRoom(pId);
    std::string text = "You were invited to play <b>" + MatchSeams::UserNameSimple() +
                       "</b> for <b>" + std::string(ToString(game_type)) + "</b> Game - <b>" +
                       std::string(ToString(game)) + "</b> Group#" +
                       MatchSeams::room->GetRoomName();
    if (MatchSeams::SendInvitation) {
        MatchSeams::SendInvitation(pId, text);
    }
}

void GamePlayManager::OnBothPlayerJoined() {
    engine::debug_log("OnBothPlayerJoined");
    if (MatchSeams::MatchStart) {
        MatchSeams::MatchStart();
    }
    screens_->ShowHideWaiting(false);
    if (MatchSeams::room) {
        MatchSeams::room->CloseRoom();
    }
    DistributeCards();
}

void GamePlayManager::DistributeCards() {
    engine::debug_log("DistributeCards");
    AllCardsManager* catalogue = AllCardsManager::instance;
    if (!catalogue) {
        engine::log_error("DistributeCards: no card catalogue is loaded");
        return;
    }
    const int n = amountToDealCards;
    if (n < 0 || static_cast<std::size_t>(n) * 2 > catalogue->allCards.size()) {
        // A deal needs two full hands of distinct cards; dealing fewer would break the rule
        // that both hands together always hold twice amountToDealCards cards.
        engine::log_error("DistributeCards: the catalogue holds " +
                          std::to_string(catalogue->allCards.size()) + " cards, " +
                          std::to_string(2 * n) + " are needed for this match");
        screens_->ShowHideLoading(false);
        if (MessageBox* box = MessageBox::Ins()) {
            box->Show("Not enough cards to start a match.", MsgType::OKONLY, 1, {});
        }
        return;
    }
    // A seed the server chose (the online room's, or the solo match's from its start report)
    // deals the hands the server can check.
    std::optional<std::int64_t> seed = soloSeed_;
    if (isMultiplayer()) {
        seed = MatchSeams::room ? MatchSeams::room->MatchSeed() : std::nullopt;
    }
    if (seed) {
        std::vector<std::int32_t> numbers;
        for (const CardPtr& c : catalogue->allCards) {
            numbers.push_back(c->CARD_ID);
        }
        draws_ = std::make_shared<SeededDraws>(static_cast<std::uint64_t>(*seed));
        auto hands = DealFromSeed(numbers, n, *draws_);
        const std::vector<CardId> myIds = ToCardIds({hands[0].begin(), hands[0].end()});
        const std::vector<CardId> oppoIds = ToCardIds({hands[1].begin(), hands[1].end()});
        SetCardByIds(myIds, oppoIds);
        Messenger().Send_Card_Ids(myIds, oppoIds, game, game_type);
        SetPlayerDetail();
        return;
    }
    draws_.reset();
    std::vector<CardId> ids;
    ids.reserve(catalogue->allCards.size());
    for (const CardPtr& c : catalogue->allCards) {
        ids.emplace_back(c->CARD_ID);
    }
    // A fresh source for each deal. With a deal seed (a replayed run) the deal draws from it alone,
    // as the solo simulation of that seed does; otherwise the shuffle's keys come from the shared
    // generator and the draws from a generator seeded from the clock.
    DealtHands dealt;
    if (dealSeed) {
        SeededRandom random(*dealSeed + dealCount_);
        dealt = DealHands(ids, n, random);
    } else {
        TableRandom random(engine::Rng::clock_seeded());
        dealt = DealHands(ids, n, random);
    }
    ++dealCount_;
    // The catalogue keeps the shuffled order.
    std::vector<CardPtr> shuffled;
    shuffled.reserve(dealt.order.size());
    for (std::size_t i : dealt.order) {
        shuffled.push_back(catalogue->allCards[i]);
    }
    catalogue->allCards = std::move(shuffled);
    SetCardByIds(dealt.user, dealt.opponent);
    Messenger().Send_Card_Ids(dealt.user, dealt.opponent, game, game_type);
    SetPlayerDetail();
}

void GamePlayManager::SetPlayerDetail() {
    if (!myPlayer || !opponentPlayer) {
        return;
    }
    if (!isMultiplayer() || !MatchSeams::room) {
        myPlayer->SetPlayerDetail({"0", MatchSeams::UserName()});
        opponentPlayer->SetPlayerDetail({"1", "Computer"});
        return;
    }
    PlayerData mine = MatchSeams::room->GetMyPlayerData();
    PlayerData theirs = MatchSeams::room->GetOpponentPlayerData();
    myPlayer->SetPlayerDetail(mine);
    opponentPlayer->SetPlayerDetail(theirs);
    Messenger().Send_PlayerDetail(theirs, mine);
}

void GamePlayManager::SetCardByIds(const std::vector<CardId>& myIds,
                                   const std::vector<CardId>& oppoIds) {
    engine::debug_log("SetCardByIds");
    roundNumber = 0;
    endReason.clear();
    outcome_.reset();
    core.Deal(RecordsOf(myIds), RecordsOf(oppoIds), SideOf(isMyTurn));
    if (myPlayer) {
        myPlayer->SetMyCard(myIds);
    }
    if (opponentPlayer) {
        opponentPlayer->SetMyCard(oppoIds);
    }
}

void GamePlayManager::CardDataSeted() {
    engine::debug_log("CardDataSeted");
    screens_->ShowHideGamePlayScreen(true);
    screens_->ShowHideLoading(false);
}

void GamePlayManager::GameReady() {
    gameState = GameState::READY;
    engine::debug_log("GameReady");
    if (!isMultiplayer()) {
        StartGame(isMyTurn);
        return;
    }
    if (MatchSeams::room && !MatchSeams::room->IsMasterClient()) {
        Messenger().Send_Game_Ready();
        return;
    }
    int before = readyPlayerCount++;
    if (before == 1) {
        engine::debug_log("Both player Game Ready");
        StartGame(isMyTurn);
        Messenger().Send_Start_Game(!isMyTurn);
    }
}

void GamePlayManager::StartGame(bool _isMyturn) {
    engine::debug_log("StartGame");
    isMyTurn = _isMyturn;
    gameState = GameState::PLAY;
    SetTurn(_isMyturn);
    timers_->StartGameTimer();
}

void GamePlayManager::SetTurn(bool _value) {
    engine::debug_log(std::string("SetTurn=") + (_value ? "True" : "False"));
    if (gameState != GameState::PLAY) {
        return;
    }
    if (myPlayer) {
        myPlayer->SetTurn(_value);
    }
    if (opponentPlayer) {
        opponentPlayer->SetTurn(!_value);
    }
    timers_->StartTimer();
    if (_value && AudioManager::Instance && AudioManager::Instance->canVibrate) {
        AudioManager::Vibrate();
    }
    BeginRound();
}

// ---- Rounds ----

void GamePlayManager::BeginRound() {
    core.SetActive(SideOf(isMyTurn));
    outcome_.reset();
    roundOpen_ = true;
    remote_ = RemoteRound{};
    current_ = RoundRecord{};
    current_.userPicked = isMyTurn;
    const CardRecord* active = core.Top(core.Active());
    const CardRecord* other = core.Top(Other(core.Active()));
    current_.activeCard = active ? active->id : CardId();
    current_.otherCard = other ? other->id : CardId();
}

void GamePlayManager::FinishRound(const char* result) {
    // A round whose match has already ended (on time, or by the opponent leaving) is not
    // reported: its result was never counted.
    if (gameState != GameState::PLAY) {
        return;
    }
    if (current_.result.empty()) {
        current_.result = result;
    }
    current_.round = ++roundNumber;
    if (!isMultiplayer()) {
        picks_.push_back(current_.attribute.value_or(-1));
    }
    current_.userCount = core.Count(Side::User);
    current_.opponentCount = core.Count(Side::Opponent);
    RoundRecord finished = current_;
    OnRoundFinished.invoke(finished);
}

void GamePlayManager::CheckResult(int index) {
    engine::debug_log("CheckResult");
    timers_->StopTimer();
    // One decision per round, taken by the active device alone: a second pick, a pick after
    // the round ran out, or online a pick for the other device's turn, changes nothing.
    if (gameState != GameState::PLAY || !roundOpen_ || (isMultiplayer() && !isMyTurn)) {
        return;
    }
    const RoundResult result = CompareToOpponentCards(index);
    if (!outcome_) {
        engine::log_error("CheckResult: no attribute " + std::to_string(index) +
                          " on the active player's top card");
        return;
    }
    roundOpen_ = false;
    ShowRoundResult(*outcome_);
    Messenger().Send_WinLose_Color(result, GetOpponentValue(result), index);
    DisplayPopUP(index);
    Messenger().Send_DisplayPopUP(index);
    Wait(Settings().pauseAfterResult, [this, result] {
        MatchMessenger& m = Messenger();
        switch (result) {
            case RoundResult::DRAW:
                StartDrawProcess();
                m.Send_DrawProcess();
                break;
            case RoundResult::LOSS:
                StartLosingProcess();
                m.Send_LosingProcess();
                break;
            case RoundResult::WIN:
                StartWiningProcess();
                m.Send_WiningProcess();
                break;
        }
    });
}

RoundResult GamePlayManager::CompareToOpponentCards(int fieldIndex) {
    core.SetActive(SideOf(isMyTurn));
    outcome_ = core.Resolve(fieldIndex);
    if (!outcome_) {
        return RoundResult::DRAW;
    }
    engine::debug_log(TextForm(*outcome_->activeValue) + "  " + TextForm(*outcome_->otherValue) +
                      "  " +
                      (kAttributeIsLower[static_cast<std::size_t>(fieldIndex)] ? "True" : "False"));
    return outcome_->result;
}

void GamePlayManager::ShowRoundResult(const RoundOutcome& outcome) {
    const int index = outcome.attribute.value_or(0);
    current_.attribute = outcome.attribute;
    current_.activeValue = outcome.activeValue;
    current_.otherValue = outcome.otherValue;
    current_.result = std::string(ToString(outcome.result));
    if (Player* active = GetActivePlayer()) {
        active->SetMyWinLoseColor(outcome.result, index);
    }
    SetOpponentWinLoseColor(GetOpponentValue(outcome.result), index);
}

void GamePlayManager::SetOpponentWinLoseColor(RoundResult result, int index) {
    Player* other = GetOpponentPlayer();
    if (CardDataElement* top = other ? other->GetTopCard() : nullptr) {
        top->SetWinLoseColor(result, index);
    }
}

void GamePlayManager::DisplayPopUP(int index) {
    UIManager* ui = screens_;
    CardDataElement* card = opponentPlayer ? opponentPlayer->GetTopCard() : nullptr;
    CardField* field = card ? card->Field(index) : nullptr;
    if (!ui || !field) {
        return;
    }
    if (ui->roundPopUP) {
        ui->roundPopUP->set_active(true);
    }
    std::string shown = field->textElement ? field->textElement->text() : std::string();
    if (ui->roundPopUPText) {
        ui->roundPopUPText->set_text("Car: " + card->CarNameText() + "\n\n" +
                                     card->FieldCaption(index) + ": " + shown);
    }
    if (ui->roundPopUPTypeText) {
        ui->roundPopUPTypeText->set_text(kAttributeIsLower[static_cast<std::size_t>(index)]
                                             ? "STAT TYPE : LOWER WINS"
                                             : "STAT TYPE : HIGHER WINS");
    }
}

// The card moves of a round. Each process lists its steps in their order; a step goes on to the
// next when its card move ends.

void GamePlayManager::StartWiningProcess() {
    engine::debug_log("StartWiningProcess");
    StartMoves(RoundResult::WIN);
    // The loser's top card flies off; the winner takes it in at the bottom; the winner's own card
    // swings to the bottom below it; then the round is counted and the winner moves again.
    GetOpponentPlayer()->LossCard([this](CardDataElement* card) {
        OnReciveOppnetLossCard(card, [this] { OnCardAdded([this] { WinningAllTaskComplete(); }); });
    });
}

void GamePlayManager::OnReciveOppnetLossCard(CardDataElement* card, std::function<void()> then) {
    engine::debug_log("OnReciveOppnetLossCard");
    GetActivePlayer()->WinCard(card, std::move(then));
}

void GamePlayManager::OnCardAdded(std::function<void()> then) {
    engine::debug_log("OnCardAdded");
    GetActivePlayer()->BackCardOrDraw(std::move(then));
}

void GamePlayManager::WinningAllTaskComplete() {
    engine::debug_log("WinningAllTaskComplete");
    // The order matters: the scores and the record read core's counts, so the outcome is applied
    // first. FinishRound ignores a match that is no longer in PLAY, so it must run before
    // GameOverCheck or the last round would go unreported.
    ApplyRound();
    ScoreManager();
    FinishRound("WIN");
    if (GameOverCheck()) {
        return;
    }
    // The winner keeps the turn, so isMyTurn is not changed on this path.
    if (!isMultiplayer() || isMyTurn) {
        SetTurn(isMyTurn);
    } else if (gameState == GameState::PLAY) {
        // Online the winner's device alone starts the next turn; this one waits for its pick.
        BeginRound();
    }
}

void GamePlayManager::StartLosingProcess() {
    engine::debug_log("StartLosingProcess");
    StartMoves(RoundResult::LOSS);
    // The active player's top card flies off; the other player takes it in at the bottom; the
    // other player's own card swings to the bottom below it; then the round is counted and the
    // turn passes to that winner.
    GetActivePlayer()->LossCard([this](CardDataElement* card) {
        OnReciveMyLossCard(
            card, [this] { OnLoseCardAddedToOpponent([this] { OnLoseAllTaskCompleted(); }); });
    });
}

void GamePlayManager::OnReciveMyLossCard(CardDataElement* card, std::function<void()> then) {
    engine::debug_log("OnReciveMyLossCard");
    GetOpponentPlayer()->WinCard(card, std::move(then));
}

void GamePlayManager::OnLoseCardAddedToOpponent(std::function<void()> then) {
    engine::debug_log("OnLoseCardAddedToOpponent");
    GetOpponentPlayer()->BackCardOrDraw(std::move(then));
}

void GamePlayManager::OnLoseAllTaskCompleted() {
    engine::debug_log(std::string("OnLoseAllTaskCompleted isMyTurn=") +
                      (isMyTurn ? "True" : "False"));
    ApplyRound();
    ScoreManager();
    FinishRound("LOSS");
    if (GameOverCheck()) {
        return;
    }
    if (!isMultiplayer()) {
        SwitchTurn();
    } else if (!isMyTurn && gameState == GameState::PLAY) {
        awaitingSetTurn_ = true;
        Messenger().Send_SwitchTurn();
    }
}

void GamePlayManager::StartDrawProcess() {
    engine::debug_log("StartDrawProcess");
    if (!outcome_) {
        // A draw without a pick before it is a round that ran out of time.
        core.SetActive(SideOf(isMyTurn));
        outcome_ = core.Timeout();
    }
    StartMoves(RoundResult::DRAW);
    // Both top cards swing to the bottom at once; the round goes on when the active one's ends.
    GetActivePlayer()->BackCardOrDraw([this] { OnDrawAllTaskCompleted(); });
    GetOpponentPlayer()->BackCardOrDraw(nullptr);
}

void GamePlayManager::OnDrawAllTaskCompleted() {
    engine::debug_log("OnDrawAllTaskCompleted");
    ApplyRound();
    ScoreManager();
    FinishRound("DRAW");
    if (!isMultiplayer()) {
        SwitchTurn();
    } else if (!isMyTurn && gameState == GameState::PLAY) {
        awaitingSetTurn_ = true;
        Messenger().Send_SwitchTurn();
    }
}

void GamePlayManager::SwitchTurn() {
    if (gameState != GameState::PLAY) {
        return;
    }
    engine::debug_log("SwitchTurn");
    engine::debug_log(std::string("old isMyturn=") + (isMyTurn ? "True" : "False"));
    isMyTurn = !isMyTurn;
    SetTurn(isMyTurn);
    if (isMultiplayer()) {
        Messenger().Send_SetTurn(!isMyTurn);
        engine::debug_log(std::string("old isMyturn=") + (isMyTurn ? "True" : "False"));
    }
}

void GamePlayManager::ScoreManager() {
    if (myPlayer) {
        // The counts come from core and not from the views, which may still be moving when the
        // game time ends.
        myPlayer->playerCardLeft = core.Count(Side::User);
        myPlayer->UpdateScoreUI();
    }
    if (opponentPlayer) {
        opponentPlayer->playerCardLeft = core.Count(Side::Opponent);
        opponentPlayer->UpdateScoreUI();
    }
}

void GamePlayManager::StartMoves(RoundResult activeResult) {
    // Stays set until ApplyRound or ResetGame clears it.
    movesRunning_ = true;
    // After the active player's loss or draw the other device passes the turn back.
    awaitingSwitchTurn_ = isMultiplayer() && isMyTurn && activeResult != RoundResult::WIN;
}

void GamePlayManager::ApplyRound(bool tableDone) {
    movesRunning_ = false;
    // The outcome is cleared once applied, so a second call for the same round changes nothing and
    // cards are not counted twice.
    if (!outcome_) {
        return;
    }
    core.Apply(*outcome_);
    outcome_.reset();
    // A round counted at the end of the game time may still be moving on the table.
    if (tableDone && !TableMatchesCore()) {
        // One is added because roundNumber rises in FinishRound, which runs after this.
        engine::log_error("The table's hands differ from the match's hands after round " +
                          std::to_string(roundNumber + 1));
    }
}

bool GamePlayManager::TableMatchesCore() const {
    auto same = [](const Player* p, const std::vector<CardRecord>& hand) {
        if (!p || p->playerCardsElement.size() != hand.size()) {
            return false;
        }
        for (std::size_t i = 0; i < hand.size(); ++i) {
            const CardDataElement* view = p->playerCardsElement[i].get();
            if (!view || !view->card || CardId(view->card->CARD_ID) != hand[i].id) {
                return false;
            }
        }
        return true;
    };
    return same(myPlayer.get(), core.Hand(Side::User)) &&
           same(opponentPlayer.get(), core.Hand(Side::Opponent));
}

bool GamePlayManager::GameOverCheck() {
    if (!core.IsOver()) {
        return false;
    }
    // The result is shown once, but true is returned whenever core is over, so callers do not
    // begin another turn after an end that was already handled.
    if (gameState == GameState::PLAY) {
        gameState = GameState::GAME_OVER;
        stop_all_routines();
        // The reason must be set before GameOverResult, which passes it on to the listeners.
        endReason = "cards";
        GameOverResult();
    }
    return true;
}

void GamePlayManager::GameOverResult() {
    WinLoseDisplay* display = screens_->winLoseDisplay.get();
    const RoundResult user = core.UserResult();
    int result = user == RoundResult::LOSS ? 0 : (user == RoundResult::WIN ? 1 : 2);
    if (display) {
        display->gameResult = result;
    }
    if (result == 1 && MatchSeams::MatchWin) {
        MatchSeams::MatchWin();
    }
    for (Player* p : {myPlayer.get(), opponentPlayer.get()}) {
        if (p) {
            p->StopTurnAnimation();
        }
    }
    if (screens_->winLoseContainer) {
        screens_->winLoseContainer->set_active(true);
    }
    EndMatch(endReason);
}

void GamePlayManager::EndMatch(const std::string& reason) {
    // The argument can be endReason itself, which a listener that starts a new deal would clear,
    // so the listeners get a copy.
    std::string r = reason;
    OnMatchFinished.invoke(r);
}

void GamePlayManager::OnRoundTimeFinished() {
    engine::debug_log("OnRoundTimeFinished");
    if (gameState != GameState::PLAY || !roundOpen_) {
        return;
    }
    // Online the active device alone decides that its round ran out, and tells the other; the
    // other shows 0:00 until then, so a pick in the last instant cannot split the two tables.
    if (isMultiplayer() && !isMyTurn) {
        return;
    }
    roundOpen_ = false;
    current_.result = "TIMEOUT";
    core.SetActive(SideOf(isMyTurn));
    outcome_ = core.Timeout();
    StartDrawProcess();
    Messenger().Send_DrawProcess();
}

void GamePlayManager::OnGameTimeFinished() {
    if (gameState != GameState::PLAY) {
        return;
    }
    if (isMultiplayer() && MatchSeams::room) {
        // Online the device whose player has the turn ends the match and publishes its counts,
        // so that a round in flight is counted alike on both tables.
        // The other device's pick may still be on its way (its table saw the time run out a
        // frame later): the round stays open for it, and the end with its counts follows.
        if (!isMyTurn) {
            waitingForEnd_ = true;
            return;
        }
        roundOpen_ = false;
        if (outcome_) {
            ApplyRound(false);
            ScoreManager();
        }
        MatchSeams::room->SetRoomProperties(
            {{MatchEndUserProp, std::int32_t{core.Count(Side::User)}},
             {MatchEndOpponentProp, std::int32_t{core.Count(Side::Opponent)}}});
    }
    EndOnTime();
}

void GamePlayManager::EndOnTime() {
    // The state changes first, so a card move that finishes afterwards no longer reports its round
    // or starts a turn.
    gameState = GameState::GAME_OVER;
    stop_all_routines();
    endReason = "time";
    GameOverResult();
    if (!isMultiplayer() && opponentPlayer) {
        opponentPlayer->StopAIPlay();
    }
}

void GamePlayManager::OnPlayerLeft(int playerCount) {
    (void)playerCount;
    engine::debug_log("OnPlayerLeft " + std::string(ToString(gameState)));
    if (gameState != GameState::PLAY) {
        return;
    }
    gameState = GameState::GAME_OVER;
    stop_all_routines();
    engine::Ref<GamePlayManager> self(this);
    auto afterNotice = [self] {
        if (!self) {
            return;
        }
        self->timers_->StopGameTimer();
        self->timers_->StopTimer();
        UIManager* ui = self->screens_;
        if (ui && ui->winLoseDisplay) {
            ui->winLoseDisplay->gameResult = 1;
            ui->winLoseDisplay->object().set_active(true);
        }
        engine::debug_log("OnPlayerLeft");
        if (MatchSeams::MatchWin) {
            MatchSeams::MatchWin();
        }
        self->endReason = "left";
        self->EndMatch(self->endReason);
    };
    // The notice has no buttons and closes itself; the result screen that follows leads home.
    // No handler is left on the box's OK, where the next box's OK would run it.
    MessageBox* box = MessageBox::Ins();
    if (!box) {
        afterNotice();
        return;
    }
    box->Show("Opponent Player left the game.", MsgType::NONE, 1.5f, afterNotice);
}

void GamePlayManager::OnHomeBtnClicked() {
    if (MessageBox* box = MessageBox::Ins()) {
        box->OnOkClicked.remove(homeSub_);
    }
    homeSub_ = 0;
    OnExitGame();
}

void GamePlayManager::PlayAgainSinglePlayer() {
    isMyTurn = true;
    HandleContainers();
    // The type is not chosen again, so the new match deals the same number of cards as the last
    // one.
    StartSinglePlayer();
}

void GamePlayManager::OnExitGame() {
    screens_->OnExitGame();
    if (isMultiplayer()) {
        // Leaving ends the match here and now: no timer runs on, nothing is reported later.
        stop_all_routines();
        ResetGame();
        gameState = GameState::INIT;
        if (MatchSeams::room) {
            MatchSeams::room->DisconnetToServer();
        }
        return;
    }
    screens_->ShowHideLoading(false);
    ResetGame();
}

void GamePlayManager::ResetGame() {
    roundOpen_ = false;
    movesRunning_ = false;
    outcome_.reset();
    remote_ = RemoteRound{};
    awaitingSwitchTurn_ = awaitingSetTurn_ = remoteReady_ = startReceived_ = false;
    waitingForEnd_ = broken_ = false;
    // Messages of an online match still waiting are dropped by any reset, a solo one's too.
    if (online_) {
        online_->OnMatchReset();
    }
    timers_->StopGameTimer();
    timers_->StopTimer();
    for (Player* p : {myPlayer.get(), opponentPlayer.get()}) {
        if (p) {
            p->ResetData();
        }
    }
}

}  // namespace game
