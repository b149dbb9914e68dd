// The online players of a scope: the request, the rows and the invite.
#include "game/online/PlayerInviteManager.h"

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/json_record.h"
#include "engine/log.h"
#include "game/backend/APIManager.h"
#include "game/backend/AuthSession.h"
#include "game/backend/JsonValue.h"
#include "game/backend/UserProfileManager.h"
#include "game/match/GamePlayManager.h"
#include "game/model/MatchSeams.h"
#include "game/shell/UIManager.h"

namespace game {

// Lists the online players of a chosen scope and lets one be invited to a match. The scope comes
// in through SetGame and SetBrandName, which the MatchSeams hooks installed by on_create also
// call. It must be set before GetOnlineplayers, which reads it while building the request, after
// showing the screen and emptying the list. OnOnlinePlayersLoaded turns the reply into rows, and a
// press on a row's button hands its user id to GamePlayManager.
PlayerInviteManager* PlayerInviteManager::ins = nullptr;

namespace {

struct OnlinePlayerData {
    std::string user_id;
    std::string player_name;
    std::string organization_name;
    template <class V>
    void describe(V& v) {
        v.field("user_id", user_id);
        v.field("player_name", player_name);
        v.field("organization_name", organization_name);
    }
};

struct OnlinePlayer {
    bool success = false;
    std::string message;
    std::vector<OnlinePlayerData> data;
    template <class V>
    void describe(V& v) {
        v.field("success", success);
        v.field("message", message);
        v.field("data", data);
    }
};

std::string Lower(std::string text) {
    // The unsigned char parameter matters: a negative char passed to std::tolower is undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The brands the signed-in user's dealership sells, as the employee look-up listed them.
std::vector<std::string> SoldBrands() {
    return AuthSession::ins().DealershipBrands();
}

}  // namespace

void PlayerInviteManager::on_create() {
    ins = this;
}

void PlayerInviteManager::on_destroy() {
    if (ins != this)
        return;
    ins = nullptr;
}

void PlayerInviteManager::SetGame(GAME value) {
    game = value;
    // A scope outside these three has no title here and leaves the previous text standing.
    const char* title = value == GAME::DEALERSHIP ? "DEALERSHIP players"
                        : value == GAME::BRAND    ? "BRAND players"
                        : value == GAME::VARNHOLT ? "Varnholt players"
                                                  : nullptr;
    if (title && titleText)
        titleText->set_text(title);
}

void PlayerInviteManager::SetBrandName(const std::string& bn) {
    // Leaves game as it is, and the name is sent only in the BRAND scope, so a brand's list needs
    // SetGame(GAME::BRAND) as well. That call comes first: made afterwards, it would replace the
    // brand's title with "BRAND players".
    brandName = bn;
    if (titleText)
        titleText->set_text(bn + " players");
}

void PlayerInviteManager::ClearList() {
    if (engine::Object* parent = listParent.get())
        for (engine::Object* child : parent->children())
            child->destroy();
    playerList.clear();
}

void PlayerInviteManager::GetOnlineplayers() {
    if (engine::Object* msg = noPlayerMsg.get())
        msg->set_active(false);
    if (UIManager::ins)
        UIManager::ins->ShowHideInvitePlayer(true);
    // Emptied before the request, so that rows of the previous scope do not stay on screen while
    // the reply is awaited or when none can be requested.
    ClearList();
    if (!APIManager::ins || !UserProfileManager::ins) {
        engine::log_error("PlayerInviteManager: no backend in the scene, nothing is loaded");
        return;
    }
    engine::WebForm form;
    form.add_field("user_id", UserProfileManager::ins->GetUserId());
    // The enum's number itself is sent, so reordering GAME would change which scope the backend is
    // asked for.
    form.add_field("online_player_type", static_cast<long long>(game));
    if (game == GAME::BRAND)
        form.add_field("brand_name", Lower(brandName));
    if (game == GAME::DEALERSHIP)
        form.add_field("uno_id", UserProfileManager::ins->GetDealerId());
    // The reply may arrive after this manager is gone, so the callback holds a Ref and tests it
    // instead of using a bare this.
    engine::Ref<PlayerInviteManager> self = this;
    APIManager::ins->ApiRequest(
        ApiRequestType::GetOnlinePlayer,
        [self](const JsonValue& reply) {
            if (self)
                self->OnOnlinePlayersLoaded(reply);
        },
        std::move(form), true);
}

void PlayerInviteManager::ShowNobody(const std::string& reason) {
    if (engine::Text* t = noPlayerText.get())
        t->set_text(reason);
    if (engine::Object* msg = noPlayerMsg.get())
        msg->set_active(true);
}

void PlayerInviteManager::OnOnlinePlayersLoaded(const JsonValue& reply) {
    const OnlinePlayer list = engine::json::read<OnlinePlayer>(reply.ToString());
    if (!list.success) {
        engine::log("Online players: " + list.message);
        // The brand grid offers every brand of the operator, and the backend refuses one the
        // user's dealership does not sell: the notice says so, naming the brands it does sell.
        const std::vector<std::string> sold = SoldBrands();
        const bool notSold = game == GAME::BRAND && !sold.empty() &&
                             std::none_of(sold.begin(), sold.end(), [&](const std::string& b) {
                                 return Lower(b) == Lower(brandName);
                             });
        if (notSold) {
            std::string yours;
            for (std::size_t i = 0; i < sold.size(); ++i)
                yours += (i == 0 ? "" : i + 1 == sold.size() ? " and " : ", ") + sold[i];
            ShowNobody("Your dealership does not sell " + brandName +
                       ", so none of its dealers can be listed. You can duel dealers of " + yours +
                       ".");
        } else {
            ShowNobody(list.message.empty()
                           ? "The list of players could not be loaded. Try again later."
                           : list.message);
        }
        return;
    }
    if (list.data.empty()) {
        ShowNobody(game == GAME::DEALERSHIP ? "No colleague at your dealership is online right "
                                              "now. Try again later."
                   : game == GAME::BRAND
                       ? "No dealer of " + brandName + " is online right now. Try again later."
                       : "Nobody else in the group is online right now. Try again later.");
        return;
    }
    engine::Object* parent = listParent.get();
    if (!parent || !listItemTemplate)
        return;
    for (const OnlinePlayerData& p : list.data) {
        engine::Object* o = engine::Engine::current().instantiate(listItemTemplate, parent);
        PlayerInviteItem* row = o ? o->get<PlayerInviteItem>() : nullptr;
        if (!row)
            continue;
        row->InitValue(p.user_id, p.player_name, p.organization_name, nullptr);
        row->OnPlayerInvite.add([](const std::string& userId) {
            if (GamePlayManager::ins)
                GamePlayManager::ins->OnInviteButtonClicked(userId);
        });
        playerList.push_back(row);
    }
}

PlayerInviteItem* PlayerInviteManager::RowOf(const std::string& userId) const {
    for (const auto& row : playerList)
        if (row && row->uId == userId && row->object().active_in_hierarchy())
            return row.get();
    return nullptr;
}

}  // namespace game
