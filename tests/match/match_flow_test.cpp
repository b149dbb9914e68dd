// Rounds of a solo match: the turn rule, hand order, colours, the pop-up, the sounds and the end.
#include <set>

#include "game/core/SoloSimulation.h"
#include "match_fixture.h"

namespace game::testing {
namespace {

using Rounds = MatchTest;

TEST_F(Rounds, AWinPutsTheWinningCardLowestTheCapturedAboveItAndKeepsTheTurn) {
    StartSolo({11, 12, 1}, {13, 14, 2, 21});  // the user's top card 1 is strong...
    StartSolo({12, 13, 1}, {14, 2, 11});      // ...against the computer's weak 11
    AudioManager::Instance->played.clear();
    std::string turnId = me->uid;
    ASSERT_TRUE(Pick(0));  // price: lower wins
    CardDataElement* mine = me->GetTopCard();
    CardDataElement* theirs = cpu->GetTopCard();
    EXPECT_EQ(mine->cardsFields[0]->object().get<engine::Image>()->color, mine->winColor);
    EXPECT_EQ(theirs->cardsFields[0]->object().get<engine::Image>()->color, theirs->lostColor);
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"Win"}));
    ASSERT_TRUE(ui->roundPopUP->active_self());
    EXPECT_EQ(ui->roundPopUPText->text(), "Car: Card 11\n\nPrice: \u00a390000");
    EXPECT_EQ(ui->roundPopUPTypeText->text(), "STAT TYPE : LOWER WINS");
    // A second press on the same card does nothing: it was disabled before the pick resolved.
    EXPECT_FALSE(mine->isActive);

    Frames(1.9);  // still the pause: nothing has moved
    EXPECT_EQ(Ids(me), (std::vector<int>{12, 13, 1}));
    Frames(1.0);  // the pause, the loser's flight and the winner's swing have ended
    EXPECT_EQ(Ids(me), (std::vector<int>{1, 11, 12, 13}));
    EXPECT_EQ(Ids(cpu), (std::vector<int>{14, 2}));
    EXPECT_EQ(me->playerCardLeft, 4);
    EXPECT_EQ(me->playerScore->text(), "4");
    EXPECT_EQ(cpu->playerScore->text(), "2");
    EXPECT_FALSE(ui->roundPopUP->active_self());
    EXPECT_TRUE(gm->isMyTurn);
    EXPECT_EQ(me->uid, turnId) << "the running turn marking is not restarted";
    ASSERT_NE(me->activeCard.get(), nullptr);
    EXPECT_EQ(me->activeCard->card->CARD_ID, 13);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].result, "WIN");
    EXPECT_EQ(rounds[0].activeCard, CardId(1));
    EXPECT_EQ(rounds[0].otherCard, CardId(11));
    EXPECT_EQ(rounds[0].userCount, 4);
}

TEST_F(Rounds, ALossHandsTheCardToTheWinnerAndPassesTheTurn) {
    StartSolo({2, 11}, {12, 1});
    AudioManager::Instance->played.clear();
    ASSERT_TRUE(Pick(4));  // power: higher wins, the computer's 1 beats the user's 11
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"Lose"}));
    EXPECT_EQ(ui->roundPopUPTypeText->text(), "STAT TYPE : HIGHER WINS");
    Frames(2.8);
    EXPECT_EQ(Ids(cpu), (std::vector<int>{1, 11, 12}));
    EXPECT_EQ(Ids(me), (std::vector<int>{2}));
    EXPECT_FALSE(gm->isMyTurn);
    EXPECT_EQ(me->activeCard.get(), nullptr);
    // The computer's winning card went to its bottom, so it now picks with the weak 12 against
    // the user's 2 and loses: the user hears "Win" although the computer picked.
    EXPECT_EQ(cpu->GetTopCard()->card->CARD_ID, 12);
    AudioManager::Instance->played.clear();
    Frames(3.1);
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"Win"}));
}

// The winner of a round who held one card finds the captured card on top, and it is the card the
// loser had picked with: the winner must still be able to pick with it. Both sides in turn.
TEST_F(Rounds, AWinnerWhoHeldOneCardTakesTheTurnWithTheCapturedCard) {
    struct Case {
        const char* name;
        std::vector<int> mine, theirs;
        bool userStarts;
    };
    for (const Case& c : {Case{"the user wins", {1}, {12, 11}, false},
                          Case{"the computer wins", {12, 11}, {1}, true}}) {
        SCOPED_TRACE(c.name);
        rounds.clear();
        StartSolo(c.mine, c.theirs);
        if (!c.userStarts) {
            gm->isMyTurn = false;
            gm->SetTurn(false);  // the computer picks first, with its weak 11
        } else {
            ASSERT_TRUE(Pick(1));  // the user's weak 11 loses on range
        }
        for (int i = 0; i < 600 && rounds.empty(); ++i) {
            eng.run_frame(1.0 / 60.0);
        }
        ASSERT_EQ(rounds.size(), 1u);
        EXPECT_EQ(rounds[0].userPicked, c.userStarts);
        Player* winner = c.userStarts ? cpu : me;
        EXPECT_EQ(gm->isMyTurn, !c.userStarts) << "the winner picks next";
        EXPECT_EQ(Ids(winner), (std::vector<int>{1, 11}));
        if (!c.userStarts) {
            ASSERT_TRUE(me->GetTopCard()->isActive) << "the captured card takes the user's pick";
            ASSERT_TRUE(Pick(0));
            EXPECT_TRUE(ui->roundPopUP->active_self());
        }
        for (int i = 0; i < 600 && rounds.size() < 2; ++i) {
            eng.run_frame(1.0 / 60.0);
        }
        ASSERT_EQ(rounds.size(), 2u);
        EXPECT_EQ(rounds[1].userPicked, !c.userStarts);
        EXPECT_NE(rounds[1].result, "TIMEOUT") << "the winner's pick decided the second round";
    }
}

TEST_F(Rounds, ADrawSendsBothTopCardsDownAndPassesTheTurn) {
    StartSolo({1, 21}, {11, 22});
    ASSERT_TRUE(Pick(2));  // charge time, equal on the twins
    EXPECT_EQ(me->GetTopCard()->cardsFields[2]->object().get<engine::Image>()->color,
              me->GetTopCard()->drawColor);
    Frames(2.8);
    EXPECT_EQ(Ids(me), (std::vector<int>{21, 1}));
    EXPECT_EQ(Ids(cpu), (std::vector<int>{22, 11}));
    EXPECT_EQ(me->playerCardLeft, 2);
    EXPECT_FALSE(gm->isMyTurn);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].result, "DRAW");
}

TEST_F(Rounds, ARoundThatRunsOutIsADrawWithoutColoursOrPopUp) {
    StartSolo({1, 2}, {11, 12});
    AudioManager::Instance->played.clear();
    Frames(10.05);  // the round timer of 10 seconds
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"TimeUp"}));
    EXPECT_FALSE(ui->roundPopUP->active_self());
    for (const auto& b : me->GetTopCard()->cardsFields) {
        EXPECT_EQ(b->object().get<engine::Image>()->color, engine::Color::white());
    }
    Frames(0.3);
    EXPECT_EQ(Ids(me), (std::vector<int>{2, 1}));
    EXPECT_EQ(Ids(cpu), (std::vector<int>{12, 11}));
    EXPECT_FALSE(gm->isMyTurn);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].result, "TIMEOUT");
    EXPECT_FALSE(rounds[0].attribute.has_value());
}

TEST_F(Rounds, TheComputerPicksAfterTwoOrThreeWholeSeconds) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SeedMatchRandom(seed);
        StartSolo({21, 1}, {22, 2});
        gm->isMyTurn = false;
        gm->SetTurn(false);
        double started = eng.time();
        while (TimerManager::ins->isStartTimer && eng.time() - started < 5) {
            eng.run_frame(1.0 / 60.0);
        }
        double waited = eng.time() - started;
        int whole = static_cast<int>(waited + 0.5);
        EXPECT_NEAR(waited, whole, 1.5 / 60) << "seed " << seed;
        EXPECT_TRUE(whole == 2 || whole == 3) << waited;
        seen.insert(whole);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3}));
}

TEST_F(Rounds, GameTimeRunningOutInThePauseDropsTheRound) {
    settings.gameTimer = 3;
    StartSolo({11, 1}, {12, 2});
    Frames(1.5);
    ASSERT_TRUE(Pick(0));
    AudioManager::Instance->played.clear();
    Frames(2.5);  // the game time ends during the pause after the pick
    EXPECT_EQ(gm->gameState, GameState::GAME_OVER);
    EXPECT_EQ(ui->winLoseDisplay->gameResult, 2) << "decided on the counts before the round";
    EXPECT_TRUE(ui->winLoseContainer->active_self());
    EXPECT_TRUE(ui->winLoseDisplay->drawPanel->active_self());
    // The end is heard, and the result says the time ran out.
    EXPECT_EQ(AudioManager::Instance->played, (std::vector<std::string>{"MatchEnd"}));
    EXPECT_EQ(eng.find("Canvas/WinLose/Subtitle")->get<engine::Text>()->text(),
              "Time's up: honours even with the computer");
    Frames(3);
    EXPECT_EQ(Ids(me), (std::vector<int>{11, 1}));
    EXPECT_TRUE(rounds.empty());
    EXPECT_EQ(ends, (std::vector<std::string>{"time"}));
    EXPECT_EQ(gm->myPlayer->seqAnim.has_value(), false);
}

TEST_F(Rounds, GameTimeRunningOutDuringTheMovesOfTheLastRoundStands) {
    settings.gameTimer = 3.2f;
    StartSolo({1}, {11});
    Frames(1.0);
    ASSERT_TRUE(Pick(5));  // boot: the user's 1 wins and empties the computer's hand
    Frames(2.3);           // the pause is over, the loser's card is in flight
    EXPECT_EQ(gm->gameState, GameState::GAME_OVER);
    EXPECT_EQ(ui->winLoseDisplay->gameResult, 2);
    Frames(2);  // the moves end; the hand is empty, but the result on time stands
    EXPECT_EQ(Ids(me), (std::vector<int>{1, 11}));
    EXPECT_EQ(ui->winLoseDisplay->gameResult, 2);
    EXPECT_EQ(ends, (std::vector<std::string>{"time"}));
    EXPECT_TRUE(rounds.empty());
    // After the end the game timer changes nothing.
    gm->OnGameTimeFinished();
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(Rounds, AnEmptiedHandEndsTheMatchRightAfterItsRound) {
    StartSolo({1}, {11});
    ASSERT_TRUE(Pick(1));
    Frames(3);
    EXPECT_EQ(gm->gameState, GameState::GAME_OVER);
    EXPECT_EQ(ui->winLoseDisplay->gameResult, 1);
    EXPECT_EQ(ui->winLoseDisplay->winText->text(), "YOU WIN!");
    EXPECT_TRUE(ui->winLoseDisplay->playAgainBtn->object().active_self());
    EXPECT_EQ(ends, (std::vector<std::string>{"cards"}));
    EXPECT_EQ(eng.find("Canvas/WinLose/Subtitle")->get<engine::Text>()->text(),
              "You beat the computer");
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].userCount, 2);
    EXPECT_EQ(rounds[0].opponentCount, 0);
}

TEST_F(Rounds, PlayAgainDealsAFreshSoloMatchWithTheUserToMove) {
    int starts = 0;
    MatchSeams::MatchStart = [&] { ++starts; };
    // The start report whose reply gives no seed: the match is dealt as before.
    MatchSeams::SoloMatchStart = [&](MatchSeams::SoloStarted done) {
        ++starts;
        done(std::nullopt, {});
    };
    gm->SetGame(static_cast<int>(GAME::SOLO_PLAY));
    gm->SetGameType(static_cast<int>(GAME_TYPE::MINI));
    EXPECT_EQ(gm->amountToDealCards, 2);
    EXPECT_EQ(gm->score, 25);
    Frames(2);
    ASSERT_EQ(gm->gameState, GameState::PLAY);
    EXPECT_EQ(cpu->playerNameValue, "Computer");
    EXPECT_EQ(me->playerNameValue, "Player");
    std::vector<int> before = Ids(me);
    ui->winLoseContainer->set_active(true);
    ASSERT_TRUE(ui->winLoseDisplay->playAgainBtn->press());
    EXPECT_FALSE(ui->winLoseContainer->active_self());
    EXPECT_EQ(starts, 2);
    Frames(2);
    EXPECT_EQ(gm->gameState, GameState::PLAY);
    EXPECT_TRUE(gm->isMyTurn);
    EXPECT_EQ(me->playerCardsElement.size(), 2u);
    EXPECT_EQ(cpu->playerCardsElement.size(), 2u);
    EXPECT_EQ(me->cardParent->child_count(), 2u) << "the old card views are gone";
}

TEST_F(Rounds, NoIdentifierIsDealtTwice) {
    settings.classicCardCount = 5;  // the catalogue holds exactly ten cards
    for (int deal = 0; deal < 5; ++deal) {
        gm->SetGame(static_cast<int>(GAME::SOLO_PLAY));
        gm->SetGameType(static_cast<int>(GAME_TYPE::CLASSIC));
        std::vector<int> all = Ids(me);
        std::vector<int> theirs = Ids(cpu);
        all.insert(all.end(), theirs.begin(), theirs.end());
        std::set<int> distinct(all.begin(), all.end());
        EXPECT_EQ(all.size(), 10u);
        EXPECT_EQ(distinct.size(), 10u);
    }
}

// One deal seed deals the same hands on the table as in the solo simulation of that seed.
TEST_F(Rounds, TheTableDealsWhatTheSoloSimulationOfTheSameSeedDeals) {
    std::vector<CardRecord> catalogue;
    for (const CardPtr& c : AllCardsManager::instance->allCards) {
        CardRecord r;
        r.id = CardId(c->CARD_ID);
        for (int i = 0; i < kAttributeCount; ++i) {
            r.values[static_cast<std::size_t>(i)] = c->Value(i);
        }
        catalogue.push_back(r);
    }
    gm->dealSeed = 9;
    gm->SetGame(static_cast<int>(GAME::SOLO_PLAY));
    gm->SetGameType(static_cast<int>(GAME_TYPE::MINI));
    SoloSimulationOptions o;
    o.seed = 9;
    o.cardsPerHand = gm->amountToDealCards;
    const SoloSimulationResult simulated = SimulateSoloMatch(catalogue, o);
    EXPECT_EQ(ToCardIds(Ids(me)), simulated.userHand);
    EXPECT_EQ(ToCardIds(Ids(cpu)), simulated.opponentHand);
}

TEST_F(Rounds, ATooSmallCatalogueDealsNothing) {
    settings.classicCardCount = 6;
    gm->SetGame(static_cast<int>(GAME::SOLO_PLAY));
    gm->SetGameType(static_cast<int>(GAME_TYPE::CLASSIC));
    EXPECT_TRUE(me->playerCardsElement.empty());
    EXPECT_EQ(gm->gameState, GameState::INIT);
    EXPECT_TRUE(MessageBox::Ins()->msgBox->active_self());
}

TEST_F(Rounds, TheDealLaysTheStackOutInItsSlots) {
    StartSolo({11, 12, 13, 1}, {14, 2, 21, 22});
    Frames(1.2);
    auto slot = [&](int fromTop) { return &me->playerCardsElement[3 - fromTop]->object(); };
    EXPECT_EQ(slot(0)->anchored_position(), (engine::Vec2{0, 0}));
    EXPECT_FLOAT_EQ(slot(0)->scale(), 1);
    EXPECT_FLOAT_EQ(me->GetTopCard()->cardCover->color.a, 0);
    EXPECT_EQ(slot(1)->anchored_position(), (engine::Vec2{0, 45}));
    EXPECT_FLOAT_EQ(slot(1)->scale(), 0.95f);
    EXPECT_EQ(slot(2)->anchored_position(), (engine::Vec2{0, 120}));
    EXPECT_FLOAT_EQ(slot(2)->scale(), 0.85f);
    EXPECT_FLOAT_EQ(slot(3)->scale(), 0);
    // The opponent's side had no initial layout: its views sit where the template puts them.
    EXPECT_FLOAT_EQ(cpu->playerCardsElement[0]->object().scale(), 1);
}

TEST_F(Rounds, APickOutsidePlayOnlyStopsTheRoundTimer) {
    StartSolo({1}, {11});
    gm->gameState = GameState::READY;
    gm->CheckResult(0);
    EXPECT_FALSE(TimerManager::ins->isStartTimer);
    EXPECT_FALSE(ui->roundPopUP->active_self());
    // A turn that starts outside PLAY changes nothing and starts no timer.
    gm->SetTurn(true);
    EXPECT_FALSE(TimerManager::ins->isStartTimer);
}

TEST_F(Rounds, BeforeATypeIsChosenScoreIsZeroAndFourCardsAreDealt) {
    EXPECT_EQ(gm->score, 0);
    EXPECT_EQ(gm->amountToDealCards, 4);
    EXPECT_EQ(gm->GetScore(), "0");
    gm->SetGame(static_cast<int>(GAME::BRAND));
    EXPECT_TRUE(ui->brandLogoListContainer->active_self());
    EXPECT_FALSE(ui->gameType->active_self());
    gm->SetGame(static_cast<int>(GAME::DEALERSHIP));
    EXPECT_TRUE(ui->gameType->active_self());
    EXPECT_TRUE(gm->isMultiplayer());
}

}  // namespace
}  // namespace game::testing
