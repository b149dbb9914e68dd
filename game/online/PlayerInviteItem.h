// PlayerInviteItem: one online player in the invite list, with the button that invites them.
#pragma once

#include <string>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace game {

class PlayerInviteItem : public engine::Behaviour {
  public:
    engine::Multicast<const std::string&> OnPlayerInvite;
    engine::Ref<engine::Text> playerName;
    engine::Ref<engine::Text> organisationName;
    engine::Ref<engine::Image> logoImage;
    std::string uId;
    // The disc's initials and the invite button (layout).
    engine::Ref<engine::Text> initials;
    engine::Ref<engine::Button> inviteButton;

    void InitValue(const std::string& uid, const std::string& name, const std::string& orgName,
                   engine::PictureRef logo);
    void OnInviteButtonClicked();

  private:
    bool wired_ = false;
};

}  // namespace game
