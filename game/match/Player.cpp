// A side of the table: filling and emptying the hand, turns, the computer's pick, card moves.
#include "game/match/Player.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AllCardsManager.h"
#include "game/core/MatchTimings.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/model/GameSettings.h"
#include "game/shell/AudioManager.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Runs one side's hand as a vector of card views whose last element is the top card, and keeps the
// screen in step with it. SetMyCard fills the hand and, unless this is the opponent, starts the
// deal that ends in SetInitionaPosition and GameReady. SetTurn opens a pick, by click or by
// AIPlayRoutine, and both report an attribute index to GamePlayManager::CheckResult. LossCard and
// BackCardOrDraw change the vector after a delay and then let MoveCard lay the views out again
// from it; WinCard inserts at once.
constexpr float kSecondY = 45;
constexpr float kThirdY = 120;
constexpr float kSecondScale = 0.95f;
constexpr float kThirdScale = 0.85f;

engine::Color TurnNameColor() {
    return look::TurnName();
}

}  // namespace

// Despite the name this is a duration in seconds, handed to the tweens as such: a larger setting
// makes the cards slower. Without GameSettings it is 0.5.
float Player::MoveSpeed() const {
    return GameSettings::ins ? GameSettings::ins->cardMoveAnimationSpeed : 0.5f;
}

void Player::SetPlayerDetail(const PlayerData& pd) {
    playerNameValue = pd.PlayerName;
    if (playerName) {
        playerName->set_text(pd.PlayerName);
    }
    pId = pd.PlayerId;
}

void Player::SetMyCard(const std::vector<CardId>& cardIds) {
    ResetData();
    AllCardsManager* catalogue = AllCardsManager::instance;
    if (!catalogue || !cardParent) {
        engine::log_error("SetMyCard: the side has no card container or there is no catalogue");
        return;
    }
    const float screenHeight = static_cast<float>(engine().screen().height);
    for (CardId id : cardIds) {
        CardPtr data = catalogue->GetCardById(id.value);
        if (!data) {
            // Both devices must hold the same catalogue; an unknown card is left out.
            engine::log_error("SetMyCard: card " + std::to_string(id.value) +
                              " is not in the catalogue");
            continue;
        }
        playerCards.push_back(data);
        engine::Object* view = engine().instantiate(catalogue->cardTemplate, cardParent.get());
        CardDataElement* element = view ? view->get<CardDataElement>() : nullptr;
        if (!element) {
            engine::log_error("SetMyCard: the card template makes no CardDataElement");
            continue;
        }
        if (engine::Object* cover = element->Cover()) {
            element->cardCover->color.a = 0;
            (void)cover;
        }
        if (!isOpponentPlayer) {
            view->set_anchored_position({0, 1.5f * screenHeight});
        }
        element->InitCardData(data);
        view->set_name(data->CARD_NAME);
        playerCardsElement.emplace_back(element);
    }
    playerCardLeft = static_cast<std::int32_t>(playerCardsElement.size());
    if (!isOpponentPlayer) {
        OnCardsSet.invoke();
        start_routine(CardDistributeAnimation());
    }
    UpdateScoreUI();
}

void Player::ResetData() {
    playerCards.clear();
    for (const auto& element : playerCardsElement) {
        if (element) {
            element->object().destroy();
        }
    }
    playerCardsElement.clear();
    // Stops this player's routines too, so a pending computer pick or deal cannot act on the
    // emptied hand.
    stop_all_routines();
}

void Player::UpdateScoreUI() {
    if (playerScore) {
        playerScore->set_text(std::to_string(playerCardLeft));
    }
}

// Opening a turn marks the plate and then either starts the delayed computer pick or enables the
// top card for a click. Closing it undoes both the card's enabling and the click subscription,
// then ends the marking. It does not stop a computer pick that is still waiting; StopAIPlay does
// that.
void Player::SetTurn(bool isMyTurn) {
    _isMyTurn = isMyTurn;
    if (isMyTurn) {
        TurnAnimation();
        if (isBotPlayer) {
            start_routine(AIPlayRoutine());
        } else {
            ActiveMyCard();
        }
        return;
    }
    if (CardDataElement* card = activeCard.get()) {
        card->DisableCard();
        card->OnCardClicked.remove(clickHandler_);
        activeCard = {};
    }
    StopTurnAnimation();
}

CardDataElement* Player::GetTopCard() const {
    return playerCardsElement.empty() ? nullptr : playerCardsElement.back().get();
}

void Player::ActiveMyCard() {
    activeCard = GetTopCard();
    CardDataElement* card = activeCard.get();
    if (!card) {
        return;
    }
    card->EnableCard();
    // Online, the opponent's top card is enabled on this screen too, but the other device makes
    // that pick: a click here must not decide the round on this device.
    if (isOpponentPlayer) {
        return;
    }
    // The card keeps this handler, so it captures a checked Ref instead of a bare this: a click
    // that arrives after the player is gone does nothing.
    engine::Ref<Player> self(this);
    clickHandler_ = card->OnCardClicked.add([self](int index) {
        if (self) {
            self->OnCardClicked(index);
        }
    });
}

void Player::OnCardClicked(int index) {
    CardDataElement* card = activeCard.get();
    if (card) {
        card->OnCardClicked.remove(clickHandler_);
        card->DisableCard();
    }
    OnPick.invoke(index);
    activeCard = {};
}

engine::Routine Player::AIPlayRoutine() {
    co_await engine::WaitSeconds(RandomRange(kComputerThinkMin, kComputerThinkEnd));
    activeCard = GetTopCard();
    if (CardDataElement* card = activeCard.get()) {
        card->EnableCard();
    }
    int index = GamePlayManager::ins ? GamePlayManager::ins->ComputerPick()
                                     : RandomRange(0, kAttributeCount);
    OnPick.invoke(index);
    if (CardDataElement* card = activeCard.get()) {
        card->DisableCard();
    }
}

void Player::BotPlay() {
    start_routine(AIPlayRoutine());
}

void Player::StopAIPlay() {
    // Not limited to AIPlayRoutine: a CardDistributeAnimation still running on this player ends as
    // well, and then does not reach SetInitionaPosition and GameReady.
    stop_all_routines();
}

void Player::SetMyWinLoseColor(RoundResult roundResult, int index) {
    if (CardDataElement* top = GetTopCard()) {
        top->SetWinLoseColor(roundResult, index);
    }
    PlayWinLoseSound(roundResult);
}

void Player::PlayWinLoseSound(RoundResult roundResult) {
    if (roundResult == RoundResult::DRAW) {
        return;
    }
    // The result is the active player's: the user hears "Win" when the user's side came out on
    // top, whoever picked.
    bool userPicked = GamePlayManager::ins && GamePlayManager::ins->isMyTurn;
    bool activeWon = roundResult == RoundResult::WIN;
    // Equal flags mean the user's side won. If the user picked and the result is WIN, both are
    // true and "Win" plays; if the opponent picked and lost, both are false and "Win" plays too.
    // Mixed flags give "Lose".
    AudioManager::PlaySound(activeWon == userPicked ? "Win" : "Lose");
}

void Player::TurnAnimation() {
    // An engaged seqAnim means the marking already runs; a second endless sequence would overwrite
    // uid, and the first could no longer be killed by it.
    if (seqAnim) {
        return;
    }
    if (playerName) {
        engine::tween::color(&playerName->object(), TurnNameColor(), 0.1f);
    }
    if (!playerCard) {
        return;
    }
    playerCard->picture = overlayCard_Active;
    if (turnLabel) {
        turnLabel->set_active(true);
    }
    // A fresh identifier for each run lets StopTurnAnimation kill exactly this sequence and leaves
    // the other side's marking alone.
    uid = NewUid().str();
    engine::Object* card = &playerCard->object();
    seqAnim = engine::tween::sequence()
                  .append(engine::tween::scale(card, 1.1f, 0.2f))
                  .append(engine::tween::scale(card, 1.0f, 0.2f))
                  .loops(-1, engine::LoopType::Yoyo)
                  .id(uid);
}

void Player::StopTurnAnimation() {
    if (!seqAnim) {
        return;
    }
    engine::tween::kill(uid, true);
    seqAnim.reset();
    if (playerCard) {
        // The pulse swings between 1.0 and 1.1 and can be interrupted anywhere, so the resting
        // scale is set outright.
        playerCard->object().set_scale(1);
    }
    if (playerName) {
        engine::tween::color(&playerName->object(), engine::Color::black(), 0.1f);
    }
    if (playerCard) {
        playerCard->picture = overlayCard_Inactive;
    }
    if (turnLabel) {
        turnLabel->set_active(false);
    }
}

// Moves the top card to the bottom of the vector: [a, b, c] becomes [c, a, b]. The reference is
// copied first because pop_back destroys the element. The views do not move until MoveCard runs.
void Player::SendBackMyCardInList() {
    if (playerCardsElement.empty()) {
        return;
    }
    auto top = playerCardsElement.back();
    playerCardsElement.pop_back();
    playerCardsElement.insert(playerCardsElement.begin(), top);
}

// Drops the reference only. The view lives on, so that it can be handed to the other side, and
// playerCardLeft keeps its value.
void Player::RemoveMyTopCardInList() {
    if (!playerCardsElement.empty()) {
        playerCardsElement.pop_back();
    }
}

// ---- The stack ----

float Player::GetLastYAnchor() const {
    std::size_t n = playerCardsElement.size();
    return n >= 3 ? kThirdY : (n == 2 ? kSecondY : 0);
}

float Player::GetLastScale() const {
    std::size_t n = playerCardsElement.size();
    return n >= 3 ? kThirdScale : (n == 2 ? kSecondScale : 1);
}

engine::Routine Player::CardDistributeAnimation() {
    if (UIManager::ins) {
        UIManager::ins->ShowHideLoading(false);
    }
    // Deals from the bottom card up, one every 0.15 seconds, while each drop takes 0.3, so
    // neighbouring drops overlap. The size is read again on each pass because the hand may change
    // while the routine is suspended.
    for (std::size_t i = 0; i < playerCardsElement.size(); ++i) {
        if (CardDataElement* card = playerCardsElement[i].get()) {
            AudioManager::PlaySound("CardDistribute");
            engine::tween::anchored_y(&card->object(), 0, 0.3f).ease(engine::Ease::OutQuad);
        }
        co_await engine::WaitSeconds(0.15);
    }
    co_await engine::NextFrame{};
    SetInitionaPosition();
}

void Player::SetInitionaPosition() {
    for (const auto& ref : playerCardsElement) {
        if (CardDataElement* card = ref.get()) {
            if (engine::Object* cover = card->Cover()) {
                engine::tween::opacity(cover, 1, 0.1f);
            }
            card->object().set_scale(0);
        }
    }
    std::size_t n = playerCardsElement.size();
    if (n >= 1) {
        if (CardDataElement* top = playerCardsElement[n - 1].get()) {
            top->object().set_scale(1);
            if (engine::Object* cover = top->Cover()) {
                engine::tween::opacity(cover, 0, 1.0f);
            }
        }
    }
    if (n >= 2) {
        if (CardDataElement* second = playerCardsElement[n - 2].get()) {
            second->object().set_scale(kSecondScale);
            engine::tween::anchored_position(&second->object(), {0, kSecondY}, 0.1f);
        }
    }
    if (n >= 3) {
        if (CardDataElement* third = playerCardsElement[n - 3].get()) {
            third->object().set_scale(kThirdScale);
            engine::tween::anchored_position(&third->object(), {0, kThirdY}, 0.1f);
        }
    }
    OnLaidOut.invoke();
}

void Player::MoveCard() {
    const float s = MoveSpeed();
    const std::size_t n = playerCardsElement.size();
    // k is the depth from the top, so with five cards k = 0 is element 4 and k = 2 is element 2.
    // Depths 0 to 2 glide to their places.
    for (std::size_t k = 0; k < n; ++k) {
        CardDataElement* card = playerCardsElement[n - 1 - k].get();
        if (!card) {
            continue;
        }
        card->SetDefaultColors();
        engine::Object* view = &card->object();
        engine::Object* cover = card->Cover();
        if (k == 0) {
            engine::tween::scale(view, 1, s);
            engine::tween::anchored_position(view, {0, 0}, s);
            if (cover) {
                engine::tween::opacity(cover, 0, s);
            }
        } else if (k == 1 || k == 2) {
            engine::tween::scale(view, k == 1 ? kSecondScale : kThirdScale, s)
                .ease(engine::Ease::OutQuad);
            engine::tween::anchored_position(view, {0, k == 1 ? kSecondY : kThirdY}, s);
            if (cover) {
                engine::tween::opacity(cover, 1, 0.1f);
            }
        } else {
            // Deeper cards jump to the third place at scale 0 with no duration, so a card that
            // later rises to depth 2 grows there instead of flying in.
            engine::tween::scale(view, 0, 0);
            engine::tween::anchored_position(view, {0, kThirdY}, 0);
        }
    }
    if (UIManager::ins && UIManager::ins->roundPopUP) {
        UIManager::ins->roundPopUP->set_active(false);
    }
}

// Uncovers the card under the top one, which is about to become the top. It must run while the
// leaving card is still last in the vector; with fewer than two cards there is nothing to uncover.
void Player::ShowTopCard(float speed) {
    std::size_t n = playerCardsElement.size();
    if (n < 2) {
        return;
    }
    if (CardDataElement* next = playerCardsElement[n - 2].get()) {
        if (engine::Object* cover = next->Cover()) {
            engine::tween::opacity(cover, 0, speed);
        }
    }
}

void Player::LossCard(std::function<void(CardDataElement*)> lossCard) {
    engine::debug_log("LossCard");
    CardDataElement* card = GetTopCard();
    if (!card) {
        return;
    }
    // The card leaves this side now: if it was this side's active card (the computer's pick, or
    // online the other device's card, which is enabled here and never clicked), this side lets go
    // of it. Otherwise a winner holding one card would find the captured card on top, enable it
    // for its turn, and then see it disabled by this side's end of turn.
    if (activeCard.get() == card) {
        card->OnCardClicked.remove(clickHandler_);
        card->DisableCard();
        activeCard = {};
    }
    const float s = MoveSpeed();
    ShowTopCard(s);
    engine::Object* view = &card->object();
    engine::Ref<Player> self(this);
    engine::Ref<CardDataElement> lost(card);
    engine::tween::local_position(view, {-800, view->local_position().y}, s)
        .on_complete([self, lost, lossCard = std::move(lossCard)] {
            if (!self || !lost) {
                return;
            }
            if (lossCard) {
                lossCard(lost.get());
            }
            self->RemoveMyTopCardInList();
            self->MoveCard();
        });
}

void Player::WinCard(CardDataElement* card, std::function<void()> AddedNewCard) {
    if (!card) {
        return;
    }
    // Won cards go to the bottom. The insertion precedes the layout because GetLastYAnchor and
    // GetLastScale count this card: a hand of two becomes three, giving y = 120 and scale 0.85.
    playerCardsElement.insert(playerCardsElement.begin(), engine::Ref<CardDataElement>(card));
    engine::Object* view = &card->object();
    view->set_parent(cardParent.get());
    view->set_local_position({0, GetLastYAnchor()});
    view->set_scale(GetLastScale());
    if (card->cardCover) {
        card->cardCover->color.a = 1;
    }
    // Keeps the sibling order in line with the vector, where the bottom card is element 0.
    view->set_as_first_sibling();
    if (AddedNewCard) {
        AddedNewCard();
    }
}

// Swings the top card out to the left and back in at the bottom of the same hand. An empty hand
// returns at once without calling OnBackCompleted.
void Player::BackCardOrDraw(std::function<void()> OnBackCompleted) {
    CardDataElement* card = GetTopCard();
    if (!card) {
        return;
    }
    // d is the whole move and q one of its two halves: a MoveSpeed of 0.5 gives d = 0.25 and q =
    // 0.125 seconds.
    const float d = MoveSpeed() * 0.5f;
    const float q = d * 0.5f;
    const float lastY = GetLastYAnchor();
    const float lastScale = GetLastScale();
    engine::Object* view = &card->object();
    const float y = view->local_position().y;
    engine::Tween swing = engine::tween::sequence()
                              .append(engine::tween::local_position(view, {-500, y}, q))
                              .append(engine::tween::local_position(view, {0, lastY}, q));
    if (engine::Object* cover = card->Cover()) {
        swing.append(engine::tween::opacity(cover, 1, d));
    }
    engine::Tween shrink = engine::tween::scale(view, lastScale, d);
    if (OnBackCompleted) {
        // Completion hangs on the scale tween, which lasts d, while the reordering below waits
        // only q, so the hand is meant to be in its new order by then.
        shrink.on_complete(std::move(OnBackCompleted));
    }
    ShowTopCard(d);
    engine::Ref<Player> self(this);
    engine::Ref<CardDataElement> moving(card);
    // Reorders at the turning point, when the card is farthest out to the left, so that its change
    // from front to back of the stack happens beside the pile.
    Wait(q, [self, moving] {
        if (!self) {
            return;
        }
        if (moving) {
            moving->object().set_as_first_sibling();
        }
        self->SendBackMyCardInList();
        self->MoveCard();
    });
}

}  // namespace game
