// The waiting screen's countdown and its time-out notice.
#include "game/match/WaitingPlayer.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "game/match/GamePlayManager.h"
#include "game/model/GameSettings.h"
#include "game/model/MatchSeams.h"
#include "game/shell/MessageBox.h"

namespace game {

// Counts down the wait for a second player and offers the way out when the time is spent. Enabling
// the screen starts the count, and on_update ends it once the room holds two players or the time
// runs out. TimeOut then shows a notice whose button leaves the match through GamePlayManager,
// with homeSub_ holding that subscription.
std::string WaitingPlayer::FormatSpan(float seconds) {
    // The last step usually lands just below zero: -0.01 becomes 0 here and prints "00:00", where
    // floor alone would give -1.
    double total = std::floor(std::fabs(static_cast<double>(seconds)));
    long minutes = static_cast<long>(total / 60) % 60;
    long secs = static_cast<long>(total) % 60;
    char text[16];
    std::snprintf(text, sizeof text, "%02ld:%02ld", minutes, secs);
    return text;
}

void WaitingPlayer::StartTimer() {
    timeout = GameSettings::ins ? GameSettings::ins->PlayerRoomWaitTime : 60;
    isWaiting = true;
}

void WaitingPlayer::on_update() {
    if (!isWaiting) {
        return;
    }
    MatchRoom* room = MatchSeams::room;
    if (room && room->InRoom() && room->PlayerCount() == 2) {
        // The rest of this frame still runs, so a time-out in this very frame is still shown.
        isWaiting = false;
    }
    if (timeout >= 0) {
        timeout -= static_cast<float>(engine().delta_time());
        if (timerText) {
            timerText->set_text(FormatSpan(timeout));
        }
    }
    if (timeout <= 0) {
        TimeOut();
    }
}

void WaitingPlayer::TimeOut() {
    // Cleared first, because timeout stays at or below zero and on_update would otherwise show the
    // notice again each frame.
    isWaiting = false;
    MessageBox* box = MessageBox::Ins();
    if (!box) {
        return;
    }
    box->Show("Challenge invitation timeout.", MsgType::OKONLY, 1, {});
    box->setOkText("HOME");
    // Drops the subscription of an earlier time-out, so one click does not leave the match twice.
    box->OnOkClicked.remove(homeSub_);
    engine::Ref<WaitingPlayer> self(this);
    homeSub_ = box->OnOkClicked.add([self] {
        if (self) {
            self->OnHomeButtonClicked();
        }
    });
}

void WaitingPlayer::OnHomeButtonClicked() {
    if (MessageBox::Ins()) {
        MessageBox::Ins()->OnOkClicked.remove(homeSub_);
    }
    homeSub_ = 0;
    if (GamePlayManager::ins) {
        GamePlayManager::ins->OnExitGame();
    }
}

void WaitingPlayer::OnBacButtonClicked() {
    isWaiting = false;
    if (GamePlayManager::ins) {
        GamePlayManager::ins->OnExitGame();
    }
}

void WaitingPlayer::on_destroy() {
    if (MessageBox::Ins()) {
        MessageBox::Ins()->OnOkClicked.remove(homeSub_);
    }
}

}  // namespace game
