// Layout of the leaderboard screen, its row template and its sort menu.
#include "game/screens/LeaderboardScreen.h"

#include <functional>

#include "engine/decor.h"
#include "engine/engine.h"
#include "game/screens/LeaderBoardManager.h"
#include "game/screens/PlayerValue.h"
#include "game/screens/StandingsLook.h"
#include "game/shell/Icons.h"
#include "game/shell/Palette.h"

namespace game {

using namespace standings_look;

namespace {

// Builds the leaderboard screen as two sibling views, a main view with the scope cards and a
// listing view with the rows and the sort menu. BuildLeaderBoardScreen makes the root object and
// adds the LeaderBoardManager to it; while the manager is being made, the view builders create the
// controls and store them in its fields. The builders load and sort nothing: presses wired here go
// through OnManager to the manager's own methods. The column constants are shared by the row
// template and the heading above the list, so a change to one moves both.
constexpr float kRowHeight = 120;
// Column positions of a row and of the heading above the rows (left edge, width).
constexpr float kRankLeft = 20, kRankSize = 80;
// The columns run left to right without overlap: rank covers 20 to 100, the name 124 to 544,
// played 560 to 680, won 690 to 810. Widening one means moving those after it.
constexpr float kNameLeft = 124, kNameWidth = 420;
constexpr float kPlayedLeft = 560, kCountWidth = 120;
constexpr float kWonLeft = 690;
// The last column ends at 820 + 150 = 970, which leaves 14 units inside the 984-wide list.
constexpr float kShareLeft = 820, kShareWidth = 150;

engine::Color Hairline() {
    return look::Hairline();
}

// A press listener that runs one of the manager's actions. The screen is built while the manager
// is being made, before it can be referred to, so the listener finds it on the screen's object
// when it runs.
std::function<void()> OnManager(engine::Object* screen, void (LeaderBoardManager::*action)()) {
    // An ObjectRef is captured instead of the raw pointer, and both the object and its manager are
    // looked up at press time. If either is not found, the press does nothing.
    engine::ObjectRef ref = screen;
    return [ref, action] {
        if (engine::Object* o = ref.get())
            if (auto* lm = o->get<LeaderBoardManager>())
                (lm->*action)();
    };
}

// A scope card of the main view: icon tile, title, subtitle and a chevron.
engine::Button* ScopeButton(engine::Object* parent, const std::string& name, const char* glyph,
                            const std::string& title, const std::string& subtitle, float top) {
    engine::Object* o = Node(parent, name);
    Place(o, 48, top, 984, 168);
    engine::Object* lip = Node(o, "Lip");
    Place(lip, 0, 8, 984, 168);
    Panel(lip, look::PanelLip(), 28)->raycast_target = false;
    // The face is a child drawn after the lip; the clear image on the button takes the presses.
    engine::Object* face = Node(o, "Face");
    Stretch(face);
    Panel(face, look::Surface(), 28)->raycast_target = false;
    face->add<engine::Outline>()->color = Hairline();
    Panel(o, engine::Color::clear(), 28);
    engine::Object* tile = Node(o, "Icon");
    Place(tile, 32, 32, 104, 104);
    Panel(tile, look::TealTile(), 18)->raycast_target = false;
    AddIcon(tile, glyph, look::Teal(), 24, 24, 56, "Glyph");
    LabelAt(o, "Title", title, kHeading, true, engine::TextAlign::Left, engine::Color::white(), 168,
            28, 680, 60);
    LabelAt(o, "Subtitle", subtitle, kCaption, false, engine::TextAlign::Left,
            look::TextSecondary(), 168, 92, 680, 44);
    AddIcon(o, "chevron", look::TextMuted(), 892, 56, 56, "Chevron");
    return o->add<engine::Button>();
}

engine::Text* Column(engine::Object* parent, const std::string& name, const std::string& text,
                     float left, float width, engine::TextAlign align) {
    return LabelAt(parent, name, text, kCaption, true, align, look::TextMuted(), left, 0, width,
                   48);
}

engine::Object* BuildMainView(engine::Object* screen, LeaderBoardManager& m) {
    engine::Object* view = Node(screen, "LeaderBoardScreenMain");
    Stretch(view);
    LabelAt(view, "Title", "Leaderboards", kTitle, true, engine::TextAlign::Left,
            engine::Color::white(), 48, 72, 984, 80);
    LabelAt(view, "Subtitle", "Who wins the most duels?", kBody, false, engine::TextAlign::Left,
            look::TextSecondary(), 48, 156, 984, 48);
    LabelAt(view, "Section", "CHOOSE A SCOPE", kCaption, true, engine::TextAlign::Left,
            look::TextSecondary(), 52, 262, 600, 40);
    m.soloPlay =
        ScopeButton(view, "SoloPlay", "robot", "Solo play", "Duels against the computer", 320);
    m.dealership = ScopeButton(view, "Dealership", "store", "Dealership",
                               "Your colleagues at the dealership", 520);
    m.brand = ScopeButton(view, "Brand", "brand", "Brand", "Dealers of the brands you sell", 720);
    m.varnholt =
        ScopeButton(view, "Varnholt", "group", "Varnholt group", "Everyone in the group", 920);

    // How the ranks are made, beside the gold medal.
    engine::Object* info = Node(view, "HowRanksWork");
    Place(info, 48, 1148, 984, 216);
    Panel(info, look::InfoPanel(), 24);
    info->add<engine::Outline>()->color = Hairline();
    engine::Object* medal = Node(info, "Medal");
    Place(medal, 28, 20, 176, 176);
    auto* picture = medal->add<engine::Image>();
    picture->picture = MedalPicture(standings::Tier::Gold);
    picture->preserve_aspect = true;
    LabelAt(info, "Heading", "Ranked by share of wins", kBody, true, engine::TextAlign::Left,
            engine::Color::white(), 228, 40, 720, 48);
    auto* body = LabelAt(info, "Body",
                         "Every match you play counts; every win raises your share. Equal shares "
                         "keep the order the board lists them in.",
                         kCaption, false, engine::TextAlign::TopLeft, look::TextSecondary(), 228,
                         96, 720, 100);
    body->wrap = true;
    return view;
}

engine::Object* BuildSortMenu(engine::Object* view, LeaderBoardManager& m) {
    engine::Object* menu = Node(view, "SortByMenu");
    engine::RectTransform& r = menu->rect();
    r.anchor_min = {0, 0};
    r.anchor_max = {1, 0};
    r.pivot = {0.5f, 0};
    r.size_delta = {0, 341};
    // Closed: just below the view's bottom edge, which clips it.
    r.anchored_position = {0, -341};
    Panel(menu, look::Surface(), 28);
    auto* shadow = menu->add<engine::Shadow>();
    shadow->offset = {0, -10};
    shadow->color = look::Shadow(110 / 255.0f);
    menu->add<engine::Outline>()->color = Hairline();
    LabelAt(menu, "Caption", "SORT BY", kCaption, true, engine::TextAlign::Left,
            look::TextSecondary(), 52, 22, 600, 40);
    struct Entry {
        const char* name;
        const char* label;
        void (LeaderBoardManager::*sort)();
    };
    const Entry entries[] = {
        {"SortByRank", "Rank", &LeaderBoardManager::SortByRank},
        {"SortByWinPercentage", "Win %", &LeaderBoardManager::SortByWinPercentage},
        {"SortByPlayed", "Played", &LeaderBoardManager::SortByPlayed},
        {"SortByGamesWon", "Won", &LeaderBoardManager::SortByGamesWon},
    };
    int i = 0;
    for (const Entry& e : entries) {
        const float left = i % 2 == 0 ? 48 : 552;
        const float top = i < 2 ? 72 : 204;
        engine::Button* b = ActionButton(menu, e.name, e.label, false, left, top, 480, 120);
        engine::Image* face = b->object().find("Face")->get<engine::Image>();
        // Rank is the sort of a freshly loaded list.
        face->color = i == 0 ? look::Teal(64 / 255.0f) : look::Track();
        m.sortChoiceFaces.emplace_back(face);
        // The current sort's tick, left of its label.
        engine::Object* tick =
            &AddIcon(&b->object(), "check", look::Teal(), 36, 34, 52, "Current")->object();
        tick->set_active(i == 0);
        m.sortChoiceMarks.emplace_back(tick);
        b->on_click.add(OnManager(view->parent(), e.sort));
        ++i;
    }
    return menu;
}

engine::Object* BuildListingView(engine::Object* screen, LeaderBoardManager& m) {
    engine::Object* view = Node(screen, "LeaderBoardListingScreen");
    Stretch(view);
    view->add<engine::RectMask>();
    BackButton(view, "Back")
        ->on_click.add(OnManager(screen, &LeaderBoardManager::DisplayMainLeaderBoard));
    LabelAt(view, "Caption", "LEADERBOARD", kCaption, true, engine::TextAlign::Left, look::Teal(),
            188, 62, 560, 36);
    m.scopeTitle = LabelAt(view, "ScopeTitle", "", kHeading + 8, true, engine::TextAlign::Left,
                           engine::Color::white(), 188, 98, 560, 64);
    m.scopeSubtitle = LabelAt(view, "ScopeSubtitle", "", kCaption, false, engine::TextAlign::Left,
                              look::TextSecondary(), 188, 164, 844, 40);

    engine::Object* sort = Node(view, "SortButton");
    Place(sort, 792, 56, 240, 120);
    m.sortButton = sort;
    engine::Button* sortBy = ActionButton(sort, "SortByButton", "Sort", false, 0, 8, 240, 104);
    if (engine::Object* label = sortBy->object().find("Face/Label"))
        PlaceTopLeft(label, 76, 0, 150, 104);
    AddIcon(sortBy->object().find("Face"), "sort", look::Teal(), 32, 30, 44);
    m.sortByButton = sortBy;

    // The column headings; the one the rows are sorted by is marked (in the sort keys' order:
    // rank, win percentage, played, won).
    engine::Object* heading = Node(view, "Columns");
    PlaceRow(heading, 48, 48, 226, 48);
    engine::Text* rank =
        Column(heading, "Rank", "#", kRankLeft, kRankSize, engine::TextAlign::Center);
    Column(heading, "Player", "PLAYER", kNameLeft, kNameWidth, engine::TextAlign::Left);
    engine::Text* played =
        Column(heading, "Played", "PLAYED", kPlayedLeft, kCountWidth, engine::TextAlign::Center);
    engine::Text* won =
        Column(heading, "Won", "WON", kWonLeft, kCountWidth, engine::TextAlign::Center);
    engine::Text* share =
        Column(heading, "Share", "WIN %", kShareLeft, kShareWidth, engine::TextAlign::Right);
    m.sortColumnHeads = {rank, share, played, won};
    m.sortColumnColors = {look::TextMuted(), look::Teal()};

    m.leaderBoardContentParent = ScrollList(view, "LeaderBoardList", 48, 290, 984, 0, 16);
    m.emptyNotice = Notice(view, "EmptyNotice", "No duels yet",
                           "Nobody has played a match in this scope.", 330);
    // While the sort menu is open, a tap anywhere else on the board (the Sort button included)
    // closes it; the catcher lies under the menu and over everything else.
    engine::Object* dismiss = Node(view, "SortDismiss");
    Stretch(dismiss);
    Panel(dismiss, engine::Color::rgba8(0, 0, 0, 0), 0);
    dismiss->add<engine::Button>()->on_click.add(
        OnManager(screen, &LeaderBoardManager::CloseBottomPanel));
    dismiss->set_active(false);
    m.sortDismiss = dismiss;
    m.sortByMenu = BuildSortMenu(view, m);
    view->set_active(false);
    return view;
}

}  // namespace

engine::Template PlayerValueTemplate() {
    return [](engine::Object* parent) {
        engine::Object* row = Node(parent, "PlayerValue");
        PlaceRow(row, 0, 0, 0, kRowHeight);
        Panel(row, look::Surface(), 18);
        row->add<engine::Outline>()->color = Hairline();
        auto* value = row->add<PlayerValue>();
        engine::Object* badge = Node(row, "RankBadge");
        Place(badge, kRankLeft, 20, kRankSize, kRankSize);
        value->rankBadge = Panel(badge, look::Track(), kRankSize / 2);
        value->rankText = Label(badge, "RankText", "", kBody, true, engine::TextAlign::Center,
                                engine::Color::white());
        value->nameText = LabelAt(row, "NameText", "", kBody, true, engine::TextAlign::Left,
                                  engine::Color::white(), kNameLeft, 0, kNameWidth, kRowHeight);
        value->playedText = LabelAt(row, "PlayedText", "", kBody, false, engine::TextAlign::Center,
                                    look::TextSecondary(), kPlayedLeft, 0, kCountWidth, kRowHeight);
        value->wonText = LabelAt(row, "WonText", "", kBody, false, engine::TextAlign::Center,
                                 look::TextSecondary(), kWonLeft, 0, kCountWidth, kRowHeight);
        value->percentageText =
            LabelAt(row, "PercentageText", "", kHeading, true, engine::TextAlign::Right,
                    look::Teal(), kShareLeft, 0, kShareWidth, kRowHeight);
        return row;
    };
}

// Creates the root object first, since both views and the press listeners need it, then adds the
// manager and fills its fields.
LeaderBoardManager* BuildLeaderBoardScreen(engine::Object* parent, float bottomInset) {
    engine::Object* screen = Node(parent, "LeaderBoardScreen");
    PlaceFill(screen, 0, 0, 0, bottomInset);
    Backdrop(screen);
    // The callback runs while the manager is still being made. Code called from it may store the
    // screen for later, as OnManager does, but must not look the manager up on the screen yet.
    return screen->add_with<LeaderBoardManager>([&](LeaderBoardManager& m) {
        m.leaderBoardScreen = screen;
        m.leaderBoardTemplate = PlayerValueTemplate();
        m.leaderBoardScreenMain = BuildMainView(screen, m);
        m.leaderBoardListingScreen = BuildListingView(screen, m);
    });
}

}  // namespace game
