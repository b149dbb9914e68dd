// Layout of the current league and the league archive, and their templates.
#include "game/screens/LeagueScreens.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/screens/ArchiveManager.h"
#include "game/screens/LeagueElementArchive.h"
#include "game/screens/LeagueManager.h"
#include "game/screens/ListStack.h"
#include "game/screens/PlayerLeagueItem.h"
#include "game/screens/StandingsLook.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

using namespace standings_look;
using standings::Tier;

namespace {

// Builds the current league's screen and the archive's screen, along with the templates for a
// player row, a time-frame heading and a league block. Both screen builders make the screen under
// a container, add the manager to managerHost or else to the screen, and fill the manager's fields
// in the add_with callback. The templates are functions stored in the managers and run later, when
// there is data to show. Buttons reach UIManager and ArchiveManager through their static ins
// pointers, checked at press time. The two screens share one player row template.
constexpr float kRowHeight = 112;

engine::Color Hairline() {
    return look::Hairline();
}

// A stat chip of the league header: a caption over a bold value.
engine::Text* Chip(engine::Object* parent, const std::string& name, const std::string& caption,
                   float left, float top, float width) {
    engine::Object* chip = Node(parent, name);
    Place(chip, left, top, width, 112);
    Panel(chip, look::Track(), 18);
    LabelAt(chip, "Caption", caption, kCaption, true, engine::TextAlign::Center,
            look::TextSecondary(), 0, 12, width, 34);
    return LabelAt(chip, "Value", "", kHeading, true, engine::TextAlign::Center,
                   engine::Color::white(), 0, 46, width, 56);
}

engine::Button* PillButton(engine::Object* parent, const std::string& name,
                           const std::string& label, float left, float top, float width) {
    // Fixes the height at 104 and hands the button back so that the caller can add its listener.
    engine::Button* b = ActionButton(parent, name, label, false, left, top, width, 104);
    return b;
}

}  // namespace

engine::Template PlayerLeagueItemTemplate() {
    return [](engine::Object* parent) {
        engine::Object* row = Node(parent, "PlayerLeagueItem");
        PlaceRow(row, 0, 0, 0, kRowHeight);
        Panel(row, look::Surface(), 18);
        row->add<engine::Outline>()->color = Hairline();
        auto* item = row->add<PlayerLeagueItem>();
        engine::Object* badge = Node(row, "RankBadge");
        Place(badge, 20, 20, 72, 72);
        item->rankBadge = Panel(badge, look::Track(), 36);
        item->rankText = Label(badge, "RankText", "", kBody, true, engine::TextAlign::Center,
                               engine::Color::white());
        item->userNameText = LabelAt(row, "UserNameText", "", kBody, true, engine::TextAlign::Left,
                                     engine::Color::white(), 116, 14, 600, 48);
        item->orgText = LabelAt(row, "OrgText", "", kCaption, false, engine::TextAlign::Left,
                                look::TextSecondary(), 116, 62, 600, 36);
        // The points hang from the row's right edge, whatever its width.
        engine::Object* points = Node(row, "Points");
        engine::RectTransform& r = points->rect();
        r.anchor_min = {1, 0};
        r.anchor_max = {1, 1};
        r.pivot = {1, 0.5f};
        r.size_delta = {220, 0};
        r.anchored_position = {-28, 0};
        item->pointsText =
            LabelAt(points, "PointsText", "", kHeading, true, engine::TextAlign::Right,
                    engine::Color::white(), 0, 16, 220, 52);
        LabelAt(points, "Unit", "POINTS", 22, true, engine::TextAlign::Right, look::TextMuted(), 0,
                68, 220, 30);
        return row;
    };
}

// Makes the heading that names a time frame above its league blocks. The order of its children
// matters, not just their positions.
engine::Template ArchiveTimeTemplate() {
    return [](engine::Object* parent) {
        engine::Object* heading = Node(parent, "ArchiveTime");
        PlaceRow(heading, 0, 0, 0, 104);
        // The first child carries the time frame.
        LabelAt(heading, "TimeFrame", "", kHeading, true, engine::TextAlign::Left,
                engine::Color::white(), 4, 24, 900, 56);
        // Stands above the time frame on screen but is added after it, because the time frame has
        // to remain the first child.
        LabelAt(heading, "Caption", "FINAL TABLES", kCaption, true, engine::TextAlign::Left,
                look::Teal(), 4, 0, 600, 30);
        engine::Object* rule = Node(heading, "Rule");
        PlaceRow(rule, 4, 4, 96, 2);
        Panel(rule, Hairline(), 0);
        return heading;
    };
}

engine::Template ArchiveElementTemplate() {
    return [](engine::Object* parent) {
        engine::Object* block = Node(parent, "LeagueElementArchive");
        PlaceRow(block, 0, 0, 0, 0);
        Panel(block, look::Surface(), 24);
        block->add<engine::Outline>()->color = Hairline();
        auto* stack = block->add<ListStack>();
        stack->paddingBottom = 16;
        stack->spacing = 12;
        auto* element = block->add<LeagueElementArchive>();

        engine::Object* band = Node(block, "LeagueTypeBG");
        PlaceRow(band, 0, 0, 0, 104);
        element->leagueTypeBG = Panel(band, element->col, 24);
        engine::Object* medal = Node(band, "Medal");
        Place(medal, 20, 8, 88, 88);
        element->medal = medal->add<engine::Image>();
        element->medal->preserve_aspect = true;
        medal->set_active(false);
        element->leagueType = LabelAt(band, "LeagueType", "League", kHeading, true,
                                      engine::TextAlign::Left, look::Ink(), 124, 0, 600, 104);
        LabelAt(band, "Suffix", "LEAGUE", kCaption, true, engine::TextAlign::Right, look::Ink(),
                600, 0, 340, 104);

        engine::Object* players = Node(block, "PlayerItemParent");
        PlaceRow(players, 16, 16, 0, 0);
        players->add<ListStack>()->spacing = 10;
        element->playerItemParent = players;
        return block;
    };
}

LeagueManager* BuildLeagueScreen(engine::Object* container, engine::Object* managerHost) {
    engine::Object* screen = Node(container, "LeagueScreen");
    Stretch(screen);
    Backdrop(screen);
    return (managerHost ? managerHost : screen)->add_with<LeagueManager>([&](LeagueManager& m) {
        m.leagueScreen = screen;
        m.itemTemplate = PlayerLeagueItemTemplate();
        m.medalIconBronze = MedalPicture(Tier::Bronze);
        m.medalIconSilver = MedalPicture(Tier::Silver);
        m.medalIconGold = MedalPicture(Tier::Gold);
        m.medalIconDiamond = MedalPicture(Tier::Diamond);
        m.medalIconRuby = MedalPicture(Tier::Ruby);

        // The tier's glow at the top of the screen, behind everything else.
        engine::Object* glow = Node(screen, "TierGlow");
        PlaceRow(glow, 0, 0, 0, 900);
        auto* glowImage = Panel(glow, engine::Color::white(), 0);
        auto* fade = glow->add<engine::Gradient>();
        fade->top = look::White(90 / 255.0f);
        fade->bottom = look::White(0 / 255.0f);
        glowImage->raycast_target = false;
        m.tierTinted.push_back(glowImage);

        BackButton(screen, "Close")->on_click.add([] {
            if (UIManager::ins)
                UIManager::ins->ShowHideLeague(false);
        });
        LabelAt(screen, "Caption", "YOUR LEAGUE", kCaption, true, engine::TextAlign::Left,
                look::TextSecondary(), 188, 76, 500, 36);
        LabelAt(screen, "Title", "This month", kHeading, true, engine::TextAlign::Left,
                engine::Color::white(), 188, 108, 500, 56);
        PillButton(screen, "PastLeagues", "Past leagues", 712, 64, 320)->on_click.add([] {
            if (ArchiveManager::ins)
                ArchiveManager::ins->LoadArchiveLeague();
        });

        engine::Object* header = Node(screen, "Header");
        Place(header, 48, 216, 984, 620);
        Panel(header, look::Surface(), 24);
        auto* shadow = header->add<engine::Shadow>();
        shadow->color = look::Shadow(97 / 255.0f);
        header->add<engine::Outline>()->color = Hairline();
        engine::Object* medal = Node(header, "MedalIcon");
        Place(medal, 362, 16, 260, 260);
        m.medalIcon = medal->add<engine::Image>();
        m.medalIcon->preserve_aspect = true;
        m.medalIcon->picture = m.medalIconBronze;
        m.medalType = LabelAt(header, "MedalType", "", kTitle + 8, true, engine::TextAlign::Center,
                              engine::Color::white(), 0, 276, 984, 84);
        LabelAt(header, "LeagueCaption", "LEAGUE", kCaption, true, engine::TextAlign::Center,
                look::TextSecondary(), 0, 356, 984, 34);
        m.userName = LabelAt(header, "UserName", "", kBody, true, engine::TextAlign::Center,
                             engine::Color::white(), 36, 400, 912, 48);
        m.userRank = Chip(header, "UserRank", "RANK", 36, 476, 292);
        m.userPoints = Chip(header, "UserPoints", "POINTS", 346, 476, 292);
        m.leagueResetDate = Chip(header, "LeagueResetDate", "RESETS", 656, 476, 292);
        m.leagueResetDate->font_size = kBody;

        LabelAt(screen, "Section", "TOP PLAYERS", kCaption, true, engine::TextAlign::Left,
                look::TextSecondary(), 52, 872, 600, 40);
        m.listParent = ScrollList(screen, "LeagueList", 48, 924, 984, 0, 12);
        m.emptyNotice = Notice(screen, "EmptyNotice", "No players yet",
                               "Win an online duel this month to enter the table.", 932);
    });
}

// Builds the archive's screen and its manager in the same way as the league's, with the same
// choice of host.
ArchiveManager* BuildArchiveScreen(engine::Object* container, engine::Object* managerHost) {
    engine::Object* screen = Node(container, "ArchiveScreen");
    Stretch(screen);
    Backdrop(screen);
    return (managerHost ? managerHost : screen)->add_with<ArchiveManager>([&](ArchiveManager& m) {
        BackButton(screen, "Back")->on_click.add([] {
            if (UIManager::ins)
                UIManager::ins->ShowHideArchive(false);
        });
        LabelAt(screen, "Caption", "LEAGUE ARCHIVE", kCaption, true, engine::TextAlign::Left,
                look::Teal(), 188, 62, 600, 36);
        LabelAt(screen, "Title", "Past leagues", kTitle, true, engine::TextAlign::Left,
                engine::Color::white(), 188, 96, 800, 76);
        LabelAt(screen, "Subtitle", "The final tables of the last three months", kBody, false,
                engine::TextAlign::Left, look::TextSecondary(), 48, 204, 984, 48);
        // The list starts at 284, below the subtitle that ends at 252; the notice for an empty
        // archive lies over its top at 300.
        m.contentParent = ScrollList(screen, "ArchiveList", 48, 284, 984, 0, 28);
        m.emptyNotice = Notice(screen, "EmptyNotice", "No past leagues yet",
                               "The final tables of the last three months show here.", 300);
        m.archiveTimeTemplate = ArchiveTimeTemplate();
        m.archiveElementTemplate = ArchiveElementTemplate();
        // The same row as the league table's, so archive rows carry the PlayerLeagueItem that
        // AddPlayerInList expects.
        m.archiveListElementTemplate = PlayerLeagueItemTemplate();
    });
}

}  // namespace game
