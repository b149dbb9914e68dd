// The match controller: set-up and dealing, round resolution, the end of a match and the reset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/core/MatchCore.h"
#include "game/core/MatchEnums.h"
#include "game/model/MatchSeams.h"

namespace game {

class SeededDraws;

class Player;
class CardDataElement;
class TimerManager;
class UIManager;

// What one finished round did, for observers of the match (the autoplay printer, the driver).
struct RoundRecord {
    int round = 0;
    bool userPicked = false;       // the active player was the user
    std::optional<int> attribute;  // none for a round that ran out of time
    CardId activeCard;             // the two top cards when the round began
    CardId otherCard;
    std::optional<float> activeValue;
    std::optional<float> otherValue;
    std::string result;  // the active player's RoundResult name, or "TIMEOUT"
    int userCount = 0;   // the counts after the round
    int opponentCount = 0;
};

class GamePlayManager : public ExtendedBehavior {
  public:
    static GamePlayManager* ins;

    // The match record.
    std::int32_t amountToDealCards = 4;
    bool isMyTurn = false;
    GameState gameState = GameState::INIT;
    GAME game = GAME::SOLO_PLAY;
    GAME_TYPE game_type = GAME_TYPE::CLASSIC;
    engine::Ref<Player> myPlayer;
    engine::Ref<Player> opponentPlayer;
    std::int32_t score = 0;
    std::int32_t readyPlayerCount = 0;

    // Observers: a round whose card moves have ended (not raised for a round cut short by the end
    // of the match), and the end of a match with its reason ("cards", "time" or "left").
    engine::Multicast<const RoundRecord&> OnRoundFinished;
    // The rules of the match being played; the two Player sides show it.
    MatchCore core;
    engine::Multicast<const std::string&> OnMatchFinished;
    int roundNumber = 0;
    std::string endReason;

    bool isMultiplayer() const { return game != GAME::SOLO_PLAY; }
    Player* GetActivePlayer() const;
    Player* GetOpponentPlayer() const;
    std::string GetScore() const { return std::to_string(score); }

    // What the controller works with, handed in once when the table is built: the two sides
    // (whose picks it resolves and whose deal it follows), the timers, the menu's screens with
    // the round pop-up, and the online messenger. The message box, which lives across scenes
    // and is made after the table, is reached through MessageBox::Ins() when it is wanted.
    struct TableParts {
        Player* myPlayer = nullptr;
        Player* opponentPlayer = nullptr;
        TimerManager* timers = nullptr;
        UIManager* screens = nullptr;
        MatchMessenger* messenger = nullptr;
    };
    void AttachTable(const TableParts& parts);

    void on_create() override;
    void on_start() override;
    void on_destroy() override;

    // Set-up and dealing.
    void SetGame(int value);
    void SetGameType(int value);
    void StartSinglePlayer();
    void StartMultiPlayer();
    void HandleContainers();
    void OnConnctAndRoomJoined();
    void OnInviteButtonClicked(const std::string& pId);
    void OnBothPlayerJoined();
    void DistributeCards();
    void SetPlayerDetail();
    void SetCardByIds(const std::vector<CardId>& myIds, const std::vector<CardId>& oppoIds);
    void CardDataSeted();
    void GameReady();
    void StartGame(bool _isMyturn);
    void SetTurn(bool _value);

    // Rounds and the end of a match.
    void CheckResult(int index);
    // Resolves the active player's pick on the match's rules, once a round: the outcome is kept
    // for the card moves and returned from the active player's side.
    RoundResult CompareToOpponentCards(int fieldIndex);
    // Shows a decided round on this table, the same whether the pick was made here or arrived
    // from the other device: both fields coloured by the result, the round's sound.
    void ShowRoundResult(const RoundOutcome& outcome);
    void SetOpponentWinLoseColor(RoundResult result, int index);
    void DisplayPopUP(int index);
    void StartWiningProcess();
    void StartLosingProcess();
    void StartDrawProcess();
    // The steps of the processes; each calls then when its card move ends.
    void OnReciveOppnetLossCard(CardDataElement* card, std::function<void()> then);
    void OnCardAdded(std::function<void()> then);
    void WinningAllTaskComplete();
    void OnReciveMyLossCard(CardDataElement* card, std::function<void()> then);
    void OnLoseCardAddedToOpponent(std::function<void()> then);
    void OnLoseAllTaskCompleted();
    void OnDrawAllTaskCompleted();
    void SwitchTurn();
    void ScoreManager();
    bool GameOverCheck();
    void GameOverResult();
    void OnRoundTimeFinished();
    void OnGameTimeFinished();
    void OnPlayerLeft(int playerCount);
    void OnHomeBtnClicked();
    void PlayAgainSinglePlayer();
    void OnExitGame();
    void ResetGame();

    // What the other device's match messages do here; the messenger calls these on receipt.
    // Each checks the message against this table and gives false for one that cannot be right
    // now (a pick on the wrong turn, a step out of order, a hand this catalogue cannot deal):
    // the messenger then breaks the match. The card message is written from the sender's side:
    // its opponent's hand is this hand.
    bool OnCardIdsReceived(const std::vector<CardId>& senderIds,
                           const std::vector<CardId>& senderOppoIds, int gameValue,
                           int gameTypeValue);
    bool OnPlayerDetailReceived(const PlayerData& mine, const PlayerData& theirs);
    bool OnGameReadyReceived();
    bool OnStartGameReceived(bool value);
    bool OnWinLoseColorReceived(RoundResult activeResult, RoundResult otherResult, int index);
    bool OnDisplayPopUPReceived(int index);
    bool OnProcessReceived(RoundResult activeResult);
    bool OnSwitchTurnReceived();
    bool OnSetTurnReceived(bool value);
    bool OnCheckResultReceived(int index);
    // The active device's end of an online match on time, with its final counts seen from the
    // receiver's side (the room properties MatchEndUserProp and MatchEndOpponentProp).
    bool OnMatchEndReceived(int myCount, int opponentCount);

    // The card moves of a round are running on this table; the other device's messages wait.
    bool CardsMoving() const { return movesRunning_; }
    // Ends an online match that cannot go on (the two tables disagree): both devices say so, go
    // home on OK, and nothing is reported. The other device learns it from a room property.
    void BreakMatch(const std::string& reason);
    void OnMatchBrokenByOther();
    // The link to the room service is gone: the match stops where it is, with nothing reported.
    void StopOnlineMatch();
    static constexpr const char* MatchBrokenProp = "MatchBroken";
    // The active device's counts at the end on time: its user's and its opponent's.
    static constexpr const char* MatchEndUserProp = "MatchEndUser";
    static constexpr const char* MatchEndOpponentProp = "MatchEndOpponent";

    // The deal draws from this generator; tests and --seed fix its seed. Without a seed each deal
    // seeds a fresh generator from the clock.
    std::optional<std::uint64_t> dealSeed;

    // The computer's pick: from the server's seed when the match has one, else at random.
    int ComputerPick();
    // What the solo match's win report names: the match id its start report's reply gave and
    // the attribute picked in each round (-1 for a round whose time ran out).
    const std::string& SoloMatchId() const { return soloMatchId_; }
    const std::vector<int>& Picks() const { return picks_; }

  private:
    // A solo match's messenger: its messages go nowhere.
    class NoMessenger final : public MatchMessenger {
      public:
        void Send_Card_Ids(const std::vector<CardId>&, const std::vector<CardId>&, GAME,
                           GAME_TYPE) override {}
        void Send_PlayerDetail(const PlayerData&, const PlayerData&) override {}
        void Send_Game_Ready() override {}
        void Send_Start_Game(bool) override {}
        void Send_WinLose_Color(RoundResult, RoundResult, int) override {}
        void Send_DisplayPopUP(int) override {}
        void Send_WiningProcess() override {}
        void Send_LosingProcess() override {}
        void Send_DrawProcess() override {}
        void Send_SwitchTurn() override {}
        void Send_SetTurn(bool) override {}
        void Send_CheckResult(int) override {}
    };
    // The online messenger in an online match, else the one whose messages go nowhere.
    MatchMessenger& Messenger();

    TimerManager* timers_ = nullptr;
    UIManager* screens_ = nullptr;
    MatchMessenger* online_ = nullptr;

    void SubscribeRoom();
    void BeginRound();
    void FinishRound(const char* result);
    void EndMatch(const std::string& reason);
    // Moves the core's cards as the round's outcome says, once its card moves have ended, and
    // checks that the table shows the same hands.
    void ApplyRound(bool tableDone = true);
    bool TableMatchesCore() const;
    void StartMoves(RoundResult activeResult);
    void EndOnTime();
    void ShowMatchBroken(const std::string& text);

    engine::CallbackId roundTimeSub_ = 0;
    engine::CallbackId gameTimeSub_ = 0;
    engine::CallbackId playerLeftSub_ = 0;
    engine::CallbackId homeSub_ = 0;
    MatchRoom* subscribedRoom_ = nullptr;
    RoundRecord current_;
    std::optional<RoundOutcome> outcome_;
    // A pick (or the round's time-out) may still decide the current round.
    bool roundOpen_ = false;
    bool movesRunning_ = false;
    // Online: the other device's messages of the current round, as received so far.
    struct RemoteRound {
        bool colour = false;
        int index = -1;
        RoundResult result = RoundResult::DRAW;
        bool popup = false;
        bool process = false;
    } remote_;
    bool awaitingSwitchTurn_ = false;  // the active device, after its loss or draw
    bool awaitingSetTurn_ = false;     // the other device, after sending its switch
    bool remoteReady_ = false;
    bool startReceived_ = false;
    bool waitingForEnd_ = false;  // the other device's game time ran out; the active one ends
    bool broken_ = false;
    std::uint64_t dealCount_ = 0;
    void DealSinglePlayer();
    // A deal from the server's seed, and the draws it goes on to give the computer's picks.
    std::optional<std::int64_t> soloSeed_;
    std::shared_ptr<SeededDraws> draws_;
    std::string soloMatchId_;
    std::vector<int> picks_;  // each round's attribute, -1 for a time-out (solo)
    std::uint64_t soloStarts_ = 0;
};

}  // namespace game
