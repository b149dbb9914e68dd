// An online player's row: the texts, the initials and the invite button.
#include "game/online/PlayerInviteItem.h"

#include "game/model/PlayerNames.h"

namespace game {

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
        initials->set_text(Initials(name));
    if (logo && logoImage)
        logoImage->picture = std::move(logo);
}

void PlayerInviteItem::OnInviteButtonClicked() {
    if (!OnPlayerInvite.empty())
        OnPlayerInvite.invoke(uId);
}

}  // namespace game
