// Layout of the invite screen and its player rows, and of the list of invitations received.
#include "game/screens/InviteScreens.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/match/GamePlayManager.h"
#include "game/online/ChatManager.h"
#include "game/online/GameInviteItem.h"
#include "game/online/PlayerInviteItem.h"
#include "game/online/PlayerInviteManager.h"
#include "game/screens/StandingsLook.h"
#include "game/shell/LookKit.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

using namespace standings_look;

namespace {

// Builds the invite screen and the template for its player rows. The screen's nodes live in the
// container while the PlayerInviteManager sits on the managers' object, and the two are tied by
// the references filled in here. Rows carry empty texts until a player is assigned.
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

engine::Object* BuildInvitationList(engine::Object* canvas, UIManager& ui, engine::Button* bell) {
    engine::Object* invites = kit::Fill(canvas, "Invitations");
    standings_look::Backdrop(invites);
    standings_look::LabelAt(invites, "Caption", "ONLINE DUEL", standings_look::kCaption, true,
                            engine::TextAlign::Left, look::Teal(), 188, 62, 600, 36);
    standings_look::LabelAt(invites, "Title", "Invitations", standings_look::kTitle, true,
                            engine::TextAlign::Left, look::White(), 188, 96, 800, 76);
    standings_look::LabelAt(invites, "Subtitle", "Colleagues who asked you to a duel",
                            standings_look::kBody, false, engine::TextAlign::Left,
                            look::TextSecondary(), 48, 204, 984, 48);
    engine::Object* empty =
        standings_look::Notice(invites, "Empty", "No invitations yet",
                               "When a colleague invites you, it shows here.", 320);
    // The list starts without rows, so with its notice; the chat manager hides it for a row.
    empty->set_active(true);
    engine::Object* inviteContent =
        standings_look::ScrollList(invites, "List", 48, 290, 984, 0, 20);
    ui.inviteItemParent = inviteContent;
    ui.invitationsContainer = invites;
    ui.inviteItemTemplate = [](engine::Object* parent) {
        engine::Object* row = engine::Engine::current().create("InviteItem", parent);
        standings_look::PlaceRow(row, 0, 0, 0, 200);
        standings_look::Panel(row, look::Surface(), 20);
        row->add<engine::Outline>()->color = look::Hairline();
        auto* item = row->add<GameInviteItem>();
        item->messageText = kit::Label(row, "Text", "", 32, false, look::White(),
                                       engine::TextAlign::TopLeft, 32, 22, 580, 120);
        item->invitationTimeText = kit::Label(row, "Time", "", 26, false, look::TextSecondary(),
                                              engine::TextAlign::Left, 32, 146, 400, 36);
        item->acceptButton = kit::Button(row, "AcceptButton", "Accept", true, 636, 52, 220, 96, 32);
        item->dismissButton =
            kit::Button(row, "DeclineButton", "\u2715", false, 872, 52, 88, 96, 32);
        return row;
    };
    engine::ObjectRef invitesRef = invites;
    standings_look::BackButton(invites, "Back")->on_click.add([invitesRef] {
        if (invitesRef)
            invitesRef->set_active(false);
    });
    invites->set_active(false);
    engine::ObjectRef emptyRef = empty, rowsRef = inviteContent;
    bell->on_click.add([=] {
        if (invitesRef)
            invitesRef->set_active(true);
        // The notice stands exactly while the list has no rows.
        if (emptyRef && rowsRef) {
            bool none = true;
            for (engine::Object* row : rowsRef->children())
                none = none && row->is_destroyed();
            emptyRef->set_active(none);
        }
        // Opening the list clears the badge.
        if (ChatManager::ins)
            ChatManager::ins->ClearNotificationIcon();
    });
    return invites;
}

}  // namespace game
