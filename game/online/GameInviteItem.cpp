// An invitation row's text, time and accept button.
#include "game/online/GameInviteItem.h"

#include <chrono>
#include <cstdio>

namespace game {

// Fills an invitation row and passes its button presses on to the subscribers of the row's two
// events. SetMessage is the way in: it wires the buttons, then writes the text and the current
// local time. It may be called again for the same row, because wired_ keeps a second handler from
// being added and one press from raising its event twice.
void GameInviteItem::Wire() {
    if (wired_)
        return;
    wired_ = true;
    engine::Ref<GameInviteItem> self = this;
    if (acceptButton)
        acceptButton->on_click.add([self] {
            if (self)
                self->OnInviteAcceptButtonClicked();
        });
    if (dismissButton)
        dismissButton->on_click.add([self] {
            if (self && !self->OnDismissClicked.empty())
                self->OnDismissClicked.invoke();
        });
}

void GameInviteItem::SetMessage(const std::string& text) {
    // The buttons work as soon as the row has its invitation, not from the next frame on.
    Wire();
    if (messageText)
        messageText->set_text(text);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    if (invitationTimeText)
        invitationTimeText->set_text(TimeText(local));
}

void GameInviteItem::OnInviteAcceptButtonClicked() {
    if (!OnInviteItemClicked.empty())
        OnInviteItemClicked.invoke();
}

std::string GameInviteItem::TimeText(const std::tm& local) {
    // Hours 0 and 12 both leave remainder 0 and are shown as 12: hour 0 gives "12:05:09 AM", hour
    // 13 gives "1:05:09 PM".
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char out[16];
    std::snprintf(out, sizeof out, "%d:%02d:%02d %s", hour, local.tm_min, local.tm_sec,
                  local.tm_hour < 12 ? "AM" : "PM");
    return out;
}

}  // namespace game
