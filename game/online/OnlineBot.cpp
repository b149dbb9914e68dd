// The bot's loop: accept, play, leave the result, wait.
#include "game/online/OnlineBot.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "game/match/AutoPlay.h"
#include "game/match/GamePlayManager.h"
#include "game/online/ChatManager.h"
#include "game/online/RoomManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Plays an online user by looking at the game's state every frame and answering what it finds: a
// message box first, then a shown result, then a new invitation while no match or room is under
// way. Each answer is a routine that waits, checks the state again because it may have changed
// meanwhile, acts and clears busy_. While busy_ is set on_update starts nothing, so one routine
// runs at a time.
bool Idle() {
    GamePlayManager* gm = GamePlayManager::ins;
    RoomManager* rm = RoomManager::ins;
    return gm && rm && gm->gameState == GameState::INIT && !rm->InRoom();
}

bool MessageShown() {
    MessageBox* mb = MessageBox::Ins();
    return mb && mb->msgBox && mb->msgBox->active_in_hierarchy();
}

bool ResultShown() {
    UIManager* ui = UIManager::ins;
    return ui && ui->winLoseContainer && ui->winLoseContainer->active_in_hierarchy();
}

}  // namespace

double OnlineBot::Draw(double min, double max) {
    return std::uniform_real_distribution<double>(min, max)(random_);
}

void OnlineBot::on_update() {
    if (busy_)
        return;
    ChatManager* cm = ChatManager::ins;
    if (MessageShown()) {
        busy_ = true;
        start_routine(AnswerMessageLater());
    } else if (ResultShown()) {
        busy_ = true;
        start_routine(LeaveResultLater());
    } else if (cm && cm->Invitations().size() > seenInvitations_ && Idle()) {
        busy_ = true;
        start_routine(AcceptLater());
    }
}

engine::Routine OnlineBot::AcceptLater() {
    co_await engine::WaitSeconds(Draw(acceptAfterMin, acceptAfterMax));
    ChatManager* cm = ChatManager::ins;
    if (cm && Idle()) {
        // Counts the whole list as seen, not just the row pressed: with three rows waiting, row 0
        // is accepted and the count becomes 3, so on_update next reacts to a size above 3.
        seenInvitations_ = cm->Invitations().size();
        // The newest invitation, as a person would press it: accept, then YES.
        engine::log("Bot: accepting the invitation \"" + cm->Invitations().front()->text + "\"");
        cm->PressAccept(0);
        MessageBox* mb = MessageBox::Ins();
        // The YES text tells the accept question from another message, which is left for
        // AnswerMessageLater.
        if (mb && mb->okBtn && mb->OkText() == "YES")
            mb->okBtn->press();
    }
    busy_ = false;
}

engine::Routine OnlineBot::LeaveResultLater() {
    co_await engine::WaitSeconds(leaveResultAfter);
    if (ResultShown() && GamePlayManager::ins) {
        engine::log("Bot: back to waiting");
        GamePlayManager::ins->OnExitGame();
    }
    busy_ = false;
}

engine::Routine OnlineBot::AnswerMessageLater() {
    co_await engine::WaitSeconds(answerMessageAfter);
    MessageBox* mb = MessageBox::Ins();
    // A box without a visible ok button is closed directly, unless its ok text is YES; then it
    // stays open.
    if (MessageShown() && mb->okBtn && mb->okBtn->object().active_self())
        mb->okBtn->press();
    else if (MessageShown() && mb->OkText() != "YES")
        mb->OnClose();
    busy_ = false;
}

void EnableOnlineBot(engine::Engine& e) {
    AutoPlayer* autoplay = EnableAutoplay(e);
    autoplay->minDelay = 2.0;
    autoplay->maxDelay = 3.0;
    engine::Object* o = e.create("OnlineBot");
    o->keep_across_scenes();
    o->add<OnlineBot>();
}

}  // namespace game
