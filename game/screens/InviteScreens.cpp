// Layout of the invite screen and its player rows.
#include "game/screens/InviteScreens.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/match/GamePlayManager.h"
#include "game/online/PlayerInviteItem.h"
#include "game/online/PlayerInviteManager.h"
#include "game/screens/StandingsLook.h"
#include "game/shell/Palette.h"

namespace game {

using namespace standings_look;

namespace {

constexpr float kRowHeight = 140;

}  // namespace

engine::Template PlayerInviteItemTemplate() {
    return [](engine::Object* parent) {
        engine::Object* row = Node(parent, "PlayerInviteItem");
        PlaceRow(row, 0, 0, 0, kRowHeight);
        Panel(row, look::Surface(), 20);
        row->add<engine::Outline>()->color = look::Hairline();
        auto* item = row->add<PlayerInviteItem>();
        engine::Object* disc = Node(row, "Disc");
        Place(disc, 24, 24, 92, 92);
        Panel(disc, look::Track(), 46);
        item->initials =
            Label(disc, "Initials", "", kBody, true, engine::TextAlign::Center, look::Teal());
        item->logoImage = Panel(Node(row, "Logo"), engine::Color::clear(), 0);
        item->playerName = LabelAt(row, "PlayerName", "", kBody, true, engine::TextAlign::Left,
                                   engine::Color::white(), 140, 22, 520, 50);
        item->organisationName =
            LabelAt(row, "OrganisationName", "", kCaption, false, engine::TextAlign::Left,
                    look::TextSecondary(), 140, 76, 520, 40);
        // The invite button hangs from the row's right edge.
        engine::Object* right = Node(row, "Actions");
        engine::RectTransform& r = right->rect();
        r.anchor_min = {1, 0};
        r.anchor_max = {1, 1};
        r.pivot = {1, 0.5f};
        r.size_delta = {240, 0};
        r.anchored_position = {-24, 0};
        item->inviteButton = ActionButton(right, "InviteButton", "Invite", true, 0, 28, 240, 84);
        return row;
    };
}

PlayerInviteManager* BuildInvitePlayerScreen(engine::Object* container, engine::Object* managers) {
    engine::Object* screen = Node(container, "InvitePlayerScreen");
    Stretch(screen);
    Backdrop(screen);
    // The manager sits with the other managers, awake while its screen is hidden: the scope and
    // brand are set before the screen first shows.
    return managers->add_with<PlayerInviteManager>([&](PlayerInviteManager& m) {
        BackButton(screen, "Back")->on_click.add([] {
            // Leaving the list leaves the online match flow and the room service.
            if (GamePlayManager::ins)
                GamePlayManager::ins->OnExitGame();
        });
        LabelAt(screen, "Caption", "ONLINE DUEL", kCaption, true, engine::TextAlign::Left,
                look::Teal(), 188, 62, 600, 36);
        m.titleText = LabelAt(screen, "Title", "DEALERSHIP players", kTitle, true,
                              engine::TextAlign::Left, engine::Color::white(), 188, 96, 860, 76);
        LabelAt(screen, "Subtitle", "Colleagues online now. Invite one to a duel.", kBody, false,
                engine::TextAlign::Left, look::TextSecondary(), 48, 204, 984, 48);
        m.noPlayerMsg = Notice(screen, "NoPlayerMsg", "Nobody is online", "", 320);
        m.noPlayerText = m.noPlayerMsg->find("Body")->get<engine::Text>();
        m.noPlayerMsg->set_active(false);
        m.listParent = ScrollList(screen, "PlayerList", 48, 290, 984, 0, 24);
        m.listItemTemplate = PlayerInviteItemTemplate();
    });
}

}  // namespace game
