// One side of the table: the hand of card views, name and count, the turn marking, the computer's
// pick, and the card stack's layout and moves.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/backend/ExtendedBehavior.h"
#include "game/core/CardId.h"
#include "game/core/MatchEnums.h"
#include "game/model/CardData.h"
#include "game/model/MatchSeams.h"

namespace game {

class CardDataElement;

class Player : public ExtendedBehavior {
  public:
    bool isBotPlayer = false;
    bool isOpponentPlayer = false;
    bool _isMyTurn = false;
    std::string pId;
    std::string playerNameValue;
    std::int32_t playerCardLeft = 0;
    engine::Ref<engine::Image> playerCard;
    engine::Ref<engine::Text> playerName;
    engine::Ref<engine::Text> playerScore;
    engine::PictureRef overlayCard_Active;
    engine::PictureRef overlayCard_Inactive;
    engine::ObjectRef cardParent;
    // "YOUR TURN" beside the plate, shown while the turn marking runs (may be absent).
    engine::ObjectRef turnLabel;
    std::vector<CardPtr> playerCards;
    // The hand: element 0 is the bottom of the stack, the last element the top card.
    std::vector<engine::Ref<CardDataElement>> playerCardsElement;
    engine::Ref<CardDataElement> activeCard;
    std::string uid;
    std::optional<engine::Tween> seqAnim;

    // The side's events, which the match controller listens to once the table is built: a pick
    // of an attribute of the top card (the user's click, or the computer's draw), the user's hand
    // filled, and the user's dealt stack laid out.
    engine::Multicast<int> OnPick;
    engine::Multicast<> OnCardsSet;
    engine::Multicast<> OnLaidOut;

    void SetPlayerDetail(const PlayerData& pd);
    void SetMyCard(const std::vector<CardId>& cardIds);
    void ResetData();
    void UpdateScoreUI();
    void SetTurn(bool isMyTurn);
    CardDataElement* GetTopCard() const;
    void SetMyWinLoseColor(RoundResult roundResult, int index);
    void StopTurnAnimation();
    void StopAIPlay();
    void SendBackMyCardInList();
    void RemoveMyTopCardInList();
    void BotPlay();

    // The stack's layout and moves.
    void SetInitionaPosition();
    void MoveCard();
    void ShowTopCard(float speed);
    void LossCard(std::function<void(CardDataElement*)> lossCard);
    void WinCard(CardDataElement* card, std::function<void()> AddedNewCard);
    void BackCardOrDraw(std::function<void()> OnBackCompleted);
    float GetLastYAnchor() const;
    float GetLastScale() const;

  private:
    void ActiveMyCard();
    void OnCardClicked(int index);
    engine::Routine AIPlayRoutine();
    engine::Routine CardDistributeAnimation();
    void PlayWinLoseSound(RoundResult roundResult);
    void TurnAnimation();
    float MoveSpeed() const;

    engine::CallbackId clickHandler_ = 0;
};

}  // namespace game
