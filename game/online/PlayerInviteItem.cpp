// An online player's row: the texts, the initials and the invite button.
#include "game/online/PlayerInviteItem.h"

namespace game {

namespace {

// The first letters of the first and the last word.
std::string InitialsOf(const std::string& name) {
    std::string letters;
    bool start = true;
    char last = 0;
    for (char c : name) {
        if (c == ' ') {
            start = true;
            continue;
        }
        if (start) {
            if (letters.empty())
                letters.push_back(c);
            else
                last = c;
        }
        start = false;
    }
    if (last)
        letters.push_back(last);
    for (char& c : letters)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return letters;
}

}  // namespace

void PlayerInviteItem::InitValue(const std::string& uid, const std::string& name,
                                 const std::string& orgName, engine::PictureRef logo) {
    // The button works as soon as the row has its player, not from the next frame on.
    if (inviteButton && !wired_) {
        wired_ = true;
        engine::Ref<PlayerInviteItem> self = this;
        inviteButton->on_click.add([self] {
            if (self)
                self->OnInviteButtonClicked();
        });
    }
    uId = uid;
    if (playerName)
        playerName->set_text(name);
    if (organisationName)
        organisationName->set_text(orgName);
    if (initials)
        initials->set_text(InitialsOf(name));
    if (logo && logoImage)
        logoImage->picture = std::move(logo);
}

void PlayerInviteItem::OnInviteButtonClicked() {
    if (!OnPlayerInvite.empty())
        OnPlayerInvite.invoke(uId);
}

}  // namespace game
