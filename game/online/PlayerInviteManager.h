// PlayerInviteManager: the players online in the chosen scope (the dealership, a brand or the
// whole group), one row each, whose invite button starts an online match against that player.
#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "game/core/MatchEnums.h"
#include "game/online/PlayerInviteItem.h"

namespace game {

class JsonValue;

class PlayerInviteManager : public engine::Behaviour {
  public:
    static PlayerInviteManager* ins;

    engine::Ref<engine::Text> titleText;
    engine::Template listItemTemplate;
    engine::ObjectRef listParent;
    engine::ObjectRef noPlayerMsg;
    // The message's body, which says why nobody is listed (may be left empty).
    engine::Ref<engine::Text> noPlayerText;
    std::vector<engine::Ref<PlayerInviteItem>> playerList;
    std::string brandName;
    GAME game = GAME::DEALERSHIP;

    void on_create() override;
    void on_destroy() override;

    void SetGame(GAME value);
    void SetBrandName(const std::string& bn);
    // Shows the invite screen and fetches the scope's online players into it.
    void GetOnlineplayers();
    void OnOnlinePlayersLoaded(const JsonValue& reply);

    // The row of that user, when it is shown.
    PlayerInviteItem* RowOf(const std::string& userId) const;

  private:
    void ClearList();
    // Shows noPlayerMsg with the reason in its body.
    void ShowNobody(const std::string& reason);
};

}  // namespace game
