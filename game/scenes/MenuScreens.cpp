// The menu's screens laid out for the 1080 x 1920 canvas after the reference mockups.
#include "game/scenes/MenuScreens.h"

#include <string>
#include <vector>

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/core/CardRules.h"
#include "game/core/MatchEnums.h"
#include "game/match/GamePlayManager.h"
#include "game/model/CardData.h"
#include "game/model/PlayerNames.h"
#include "game/online/ChatManager.h"
#include "game/online/GameInviteItem.h"
#include "game/online/PlayerInviteManager.h"
#include "game/scenes/MatchTable.h"
#include "game/screens/InviteScreens.h"
#include "game/screens/LeaderBoardManager.h"
#include "game/screens/ListStack.h"
#include "game/screens/StandingsLook.h"
#include "game/screens/StandingsScreens.h"
#include "game/shell/AudioManager.h"
#include "game/shell/DialogGate.h"
#include "game/shell/DisabledLook.h"
#include "game/shell/Icons.h"
#include "game/shell/LookKit.h"
#include "game/shell/OtherContainer.h"
#include "game/shell/Palette.h"
#include "game/shell/Scroll.h"
#include "game/shell/TabManager.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using engine::Object;
using engine::TextAlign;
using kit::Hex;

// BuildMenuScene passes the same 184 to BuildStandingsScreens as a plain number, so a change of
// the bar's height has to be made there too. The content above the bar ends at 1920 - 184 = 1736.
constexpr float kTabBarHeight = 184;
constexpr float kContentBottom = 1920 - kTabBarHeight;

engine::Color White(float a = 1) {
    return {1, 1, 1, a};
}

// A circle with centred initials or a symbol.
Object* Badge(Object* parent, const std::string& name, const std::string& text, float left,
              float top, float size, engine::Color fill, engine::Color ink, float font) {
    // A corner radius of half the size turns the square panel into a circle. The label has to keep
    // the name "Text", because BuildHome looks it up by that name to hand the initials and the
    // bell's count to their owners.
    Object* o = kit::At(parent, name, left, top, size, size);
    kit::Panel(o, fill, size / 2);
    kit::Label(o, "Text", text, font, true, ink, TextAlign::Center, 0, 0, size, size);
    return o;
}

// A round secondary button with an icon in the middle (bell, menu, close).
engine::Button* IconButton(Object* parent, const std::string& name, const std::string& icon,
                           float left, float top, float size = 104) {
    // The button is made without a caption and its square image is rounded into a circle. The
    // glyph takes 46 % of the size and is centred: at 104 it is about 48 wide with a margin of
    // about 28 on each side.
    engine::Button* b = kit::Button(parent, name, "", false, left, top, size, size);
    b->object().get<engine::Image>()->corner_radius = size / 2;
    const float glyph = size * 0.46f;
    AddIcon(&b->object(), icon, White(), (size - glyph) / 2, (size - glyph) / 2, glyph);
    return b;
}

// The big scope buttons of the home tab: an icon tile, a title, a subtitle and a chevron.
engine::Button* ScopeButton(Object* parent, const std::string& name, const std::string& icon,
                            const std::string& title, const std::string& subtitle, bool primary,
                            float top, float height) {
    engine::Button* b = kit::Button(parent, name, "", primary, 48, top, 984, height);
    Object* o = &b->object();
    if (primary)
        kit::SoftShadow(o, 40, 16, 0.35f);
    float tile = primary ? 112 : 88;
    Object* t = kit::At(o, "Icon", 36, (height - tile) / 2, tile, tile);
    kit::Panel(t, primary ? look::Navy(0.12f) : look::Teal(0.16f), 24);
    const float glyph = tile * 0.6f;
    AddIcon(t, icon, primary ? look::Ink() : look::Teal(), (tile - glyph) / 2, (tile - glyph) / 2,
            glyph, "Glyph");
    float x = 36 + tile + 32;
    engine::Color ink = primary ? look::Ink() : White();
    kit::Label(o, "Title", title, primary ? 72 : 46, true, ink, TextAlign::BottomLeft, x, 0, 640,
               height * 0.58f);
    kit::Label(o, "Subtitle", subtitle, 30, false,
               primary ? look::Ink(0.75f) : look::TextSecondary(), TextAlign::TopLeft, x,
               height * 0.6f, 640, 44);
    AddIcon(o, "chevron", primary ? look::Ink() : look::TextMuted(), 984 - 96, (height - 56) / 2,
            56, "Chevron");
    return b;
}

// A small card of the hero's fan: the picture panel with the maker's logo on a white disc, the
// name, and four value rows, filled from the catalogue by HeroFan.
struct MiniCardParts {
    // These are references to parts of the built card, not copies, so HeroFan can change the
    // pictures and texts in place. It tests each one before using it.
    engine::Ref<engine::Image> car, logo;
    engine::Ref<engine::Text> name;
    // The position in this list is the attribute index that HeroFan passes to CardData's Value, so
    // the rows have to be built in that order.
    std::vector<engine::Ref<engine::Text>> values;
};

MiniCardParts MiniCard(Object* parent, const std::string& name, float left, float top,
                       const std::string& car, const std::string& logo,
                       const std::vector<std::string>& values) {
    MiniCardParts parts;
    Object* c = kit::At(parent, name, left, top, 340, 420);
    kit::Panel(c, White(), 18);
    kit::SoftShadow(c, 30, 12, 0.45f);
    Object* pic = kit::At(c, "Picture", 10, 10, 320, 120);
    kit::Panel(pic, White(), 12);
    kit::Gradient(pic, look::MiniPictureTop(), look::MiniPictureBottom());
    Object* carImage = kit::At(pic, "Car", 70, 14, 240, 96);
    parts.car = kit::Panel(carImage, White(), 0);
    parts.car->picture = engine::picture_from_asset(car);
    parts.car->preserve_aspect = true;
    Object* disc = kit::At(pic, "LogoDisc", 10, 10, 44, 44);
    kit::Panel(disc, White(), 22);
    Object* logoImage = kit::At(disc, "Logo", 6, 6, 32, 32);
    parts.logo = kit::Panel(logoImage, White(), 0);
    parts.logo->picture = engine::picture_from_asset(logo);
    parts.logo->preserve_aspect = true;
    parts.name =
        kit::Label(c, "Name", "", 28, true, look::Ink(), TextAlign::Left, 14, 140, 312, 44);
    const char* rows[] = {"Price \u2193", "Range \u2191", "Charge time \u2193", "Battery \u2191"};
    for (int i = 0; i < 4; ++i) {
        Object* r = kit::At(c, "Row", 10, 190 + i * 56.f, 320, 48);
        kit::Panel(r, look::StatRow(), 10);
        kit::Label(r, "Caption", rows[i], 20, false, look::InkSecondary(), TextAlign::Left, 14, 0,
                   200, 48);
        parts.values.emplace_back(kit::Label(r, "Value", values[static_cast<std::size_t>(i)], 22,
                                             true, look::Ink(), TextAlign::Right, 150, 0, 156, 48));
    }
    return parts;
}

// Puts cards of the game's own catalogue in the hero's fan when the home tab shows; until the
// catalogue has loaded the fan shows the packaged pictures it was built with.
struct HeroFan : engine::Behaviour {
    // The two lists run in parallel: names[i] is the catalogue name for cards[i]. BuildHome
    // appends to both in the same loop step, and Fill indexes names with the size of cards, so
    // they must keep equal lengths.
    std::vector<MiniCardParts> cards;
    std::vector<std::string> names;
    void on_enable() override { Fill(); }
    // Matches each card of the fan to the catalogue by its exact name and overwrites its picture,
    // logo and values. It can run repeatedly, since it keeps no state and a card that finds no
    // match is left as it was.
    void Fill() {
        AllCardsManager* catalogue = AllCardsManager::instance;
        if (!catalogue)
            return;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            CardPtr data;
            // The search does not stop at the first hit, so if the catalogue holds two cards of
            // the same name the later one is used. Null entries are skipped.
            for (const CardPtr& card : catalogue->allCards)
                if (card && card->CARD_NAME == names[i])
                    data = card;
            // A card whose picture has not arrived is passed over entirely, so the packaged
            // picture is not shown beside catalogue values. It gets another chance the next time
            // the hero is enabled.
            if (!data || !data->CARD_SPRITE.picture)
                continue;
            MiniCardParts& c = cards[i];
            if (c.car)
                c.car->picture = data->CARD_SPRITE.picture;
            // The logo is optional: a card with a picture but no logo keeps the packaged logo and
            // still takes its new values.
            if (c.logo && data->CARD_LOGO.picture)
                c.logo->picture = data->CARD_LOGO.picture;
            // The index k chooses both the attribute read from the card and the way DisplayForm
            // writes it, so each text follows the format of its own row.
            for (std::size_t k = 0; k < c.values.size(); ++k)
                if (engine::Text* t = c.values[k].get())
                    t->set_text(DisplayForm(static_cast<int>(k),
                                            TextForm(data->Value(static_cast<int>(k)))));
        }
    }
};

// Fills the home header from the signed-in employee whenever the home tab shows (the profile is
// read back when the scene is built); a guest keeps the guest texts.
struct HomeHeader : engine::Behaviour {
    engine::Ref<engine::Text> initials, organisation, name;
    void on_enable() override { Fill(); }
    void on_start() override { Fill(); }
    void Fill() {
        UserProfileManager* pm = UserProfileManager::ins;
        if (!pm || !pm->GetUserDetail())
            return;
        std::string full = CleanName(pm->GetUserDetail()->user_profile.screen_name);
        if (full.empty())
            return;
        if (initials)
            initials->set_text(Initials(full));
        if (organisation)
            organisation->set_text(Trim(pm->GetOrganization()));
        if (name)
            name->set_text(full);
    }
};

void BuildHome(Object* home, UIManager& ui, Object* bottomPanelHost) {
    // Header: the avatar, organisation over the short name, the menu and the invitations bell.
    Object* avatar = Badge(home, "Avatar", "GU", 48, 56, 120, look::Teal(), look::Ink(), 44);
    auto* header = home->add<HomeHeader>();
    header->initials = avatar->find("Text")->get<engine::Text>();
    header->organisation =
        kit::Label(home, "Organisation", "Guest mode", 30, false, look::TextSecondary(),
                   TextAlign::BottomLeft, 196, 60, 560, 50);
    header->name = kit::Label(home, "UserName", "Guest", 48, true, White(), TextAlign::TopLeft, 196,
                              110, 560, 64);
    engine::Button* menu = IconButton(home, "BottomPanelButton", "menu", 808, 64);
    ui.bottomPanelButton = menu;
    engine::Button* bell = IconButton(home, "NotificationButton", "bell", 928, 64);
    Object* badge =
        Badge(&bell->object(), "NotificationIcon", "", 66, -14, 52, look::LossRed(), White(), 26);
    badge->set_active(false);
    ui.notificationIcon = badge;
    ui.notificationIconText = badge->find("Text")->get<engine::Text>();
    (void)bottomPanelHost;

    // Hero: the title and a fan of cards, cut off at the panel's edge.
    Object* hero = kit::At(home, "Hero", 48, 208, 984, 500);
    kit::Panel(hero, White(), 24);
    kit::Gradient(hero, look::HeroTop(), look::HeroBottom());
    hero->add<engine::RectMask>();
    Object* mark = kit::At(hero, "Mark", 122, 52, 84, 96);
    kit::Panel(mark, look::Gold(), 16);
    Object* mark2 = kit::At(mark, "Front", 22, 6, 84, 96);
    kit::Panel(mark2, look::Teal(), 16);
    AddIcon(mark2, "bolt", look::Ink(), 12, 18, 60, "Bolt");
    kit::Label(hero, "TitleDuel", "DUEL", 92, true, White(), TextAlign::Right, 240, 40, 316, 120);
    kit::Label(hero, "TitleVane", "VANE", 92, true, look::Teal(), TextAlign::Left, 556, 40, 360,
               120);
    kit::Label(hero, "Tagline", "Electric car card duels", 36, false, look::TextSecondary(),
               TextAlign::Center, 0, 160, 984, 60);
    // Three cars of the catalogue, the middle one in front.
    struct Fan {
        const char* object;
        const char* name;
        const char* car;
        const char* logo;
        float left, top;
        std::vector<std::string> values;
    };
    const Fan fan[] = {
        {"CardLeft",
         "Corvane Rhea",
         "cards/c08.png",
         "logos/corvane.png",
         56,
         262,
         {"\u00a396990", "460", "7h 35'", "80.6 kWh"}},
        {"CardRight",
         "Ometra Nova GT",
         "cards/c27.png",
         "logos/ometra.png",
         588,
         262,
         {"\u00a334990", "497", "6h 25'", "78.8 kWh"}},
        {"CardCentre",
         "Voltara Arc 7",
         "cards/c06.png",
         "logos/voltara.png",
         322,
         226,
         {"\u00a358990", "397", "10h 15'", "71.4 kWh"}},
    };
    auto* heroFan = hero->add<HeroFan>();
    for (const Fan& f : fan) {
        MiniCardParts parts = MiniCard(hero, f.object, f.left, f.top, f.car, f.logo, f.values);
        if (engine::Text* t = parts.name.get()) {
            t->set_text(f.name);
            // The right card's name reads from its right edge, clear of the middle card.
            if (f.left > 400)
                t->align = TextAlign::Right;
        }
        heroFan->cards.push_back(parts);
        heroFan->names.emplace_back(f.name);
    }

    kit::Section(home, "PlayLabel", "P L A Y", 56, 748);
    struct Scope {
        const char* name;
        const char* icon;
        const char* title;
        const char* subtitle;
        GAME game;
    };
    const Scope scopes[] = {
        {"SoloPlayButton", "robot", "Solo play", "Duel the computer", GAME::SOLO_PLAY},
        {"DealershipButton", "store", "Dealership", "Challenge your colleagues", GAME::DEALERSHIP},
        {"BrandButton", "brand", "Brand", "Pick a maker, duel its dealers", GAME::BRAND},
        {"GroupButton", "group", "Group", "Take on the whole group", GAME::VARNHOLT},
    };
    float top = 796;
    for (const Scope& s : scopes) {
        bool primary = s.game == GAME::SOLO_PLAY;
        float h = primary ? 184 : 160;
        engine::Button* button =
            ScopeButton(home, s.name, s.icon, s.title, s.subtitle, primary, top, h);
        button->on_click.add([g = s.game] {
            if (GamePlayManager::ins)
                GamePlayManager::ins->SetGame(static_cast<int>(g));
        });
        if (!primary) {
            // Guest mode turns the online scopes off; the button then says why.
            Object* o = &button->object();
            o->add_with<DisabledLook>([&](DisabledLook& d) {
                d.button = button;
                d.subtitle = o->find("Subtitle")->get<engine::Text>();
                d.chevron = o->find("Chevron")->get<engine::Image>();
                d.reason = "Sign in from your dealership app";
            });
        }
        top += h + (primary ? 96 : 28);
        if (primary)
            kit::Section(home, "OnlineLabel", "O N L I N E   D U E L S", 56, top - 60);
    }
}

// A list screen: a title, a clipped viewport with a scroller, and its content panel, which rows
// fill from the top.
Object* ListScreen(Object* parent, const std::string& name, const std::string& title,
                   const std::string& empty, Object** contentOut) {
    Object* panel = kit::Fill(parent, name);
    kit::Label(panel, "Title", title, 64, true, White(), TextAlign::Left, 48, 64, 984, 90);
    Object* view = kit::At(panel, "Viewport", 48, 180, 984, kContentBottom - 200);
    kit::Panel(view, look::Surface(), 24);
    view->add<engine::RectMask>();
    Object* content = engine::Engine::current().create("Content", view);
    content->rect().anchor_min = {0, 1};
    content->rect().anchor_max = {1, 1};
    content->rect().pivot = {0.5f, 1};
    content->rect().size_delta = {0, 0};
    content->set_size({984, 0});
    kit::Label(view, "Empty", empty, 34, false, look::TextMuted(), TextAlign::Center, 60, 80, 864,
               200);
    auto* scroll = view->add<Scroll>();
    scroll->viewport = view;
    scroll->content = content;
    scroll->scrollSensitivity = -80;
    *contentOut = content;
    return panel;
}

void BuildTabs(Object* main, UIManager& ui, OtherContainer& other) {
    Object* home = kit::Fill(main, "HomeTab");
    BuildHome(home, ui, main);

    // The leaderboards tab: the standings screens build their list in it.
    Object* leaderboard = kit::Fill(main, "LeaderboardTab");

    Object* league = kit::Fill(main, "LeagueTab");
    kit::Label(league, "Title", "League", 64, true, White(), TextAlign::Left, 48, 64, 984, 90);
    Object* leagueCard = kit::At(league, "LeagueCard", 48, 180, 984, 320);
    kit::Panel(leagueCard, look::Surface(), 24);
    kit::Label(leagueCard, "Caption", "T H I S   M O N T H", 28, true, look::TextSecondary(),
               TextAlign::Left, 36, 30, 600, 40);
    kit::Label(leagueCard, "Text", "Win online duels to climb from Bronze to Ruby.", 36, false,
               White(), TextAlign::TopLeft, 36, 90, 900, 120);
    kit::Button(leagueCard, "ShowLeagueButton", "Current league", true, 36, 200, 440, 96, 36)
        ->on_click.add([] { OpenLeague(); });
    kit::Button(leagueCard, "ShowArchiveButton", "Archive", false, 508, 200, 440, 96, 36)
        ->on_click.add([] { OpenArchive(); });

    // The cards tab: the gallery grid is the catalogue's; FinishMenuScreens adds it here.
    Object* cards = kit::Fill(main, "CardsTab");
    kit::Label(cards, "Title", "All cards", 64, true, White(), TextAlign::Left, 48, 64, 984, 90);

    // The profile: a screen of its own on the canvas, which the user profile fills with its card;
    // the tab bar shows and hides it like the other tabs.
    Object* profile = kit::Fill(main->parent(), "Profile");
    ui.profileContainer = profile;
    kit::Label(profile, "Title", "Profile", 64, true, White(), TextAlign::Left, 48, 64, 984, 90);
    kit::Button(profile, "SettingsButton", "Settings", false, 48, 1040, 984, 136);
    // The operator's pages: how to play and the privacy policy.
    kit::Button(profile, "HowToPlayButton", "How to play", false, 48, 1204, 480, 136, 38)
        ->on_click.add([] {
            if (APIManager::ins)
                APIManager::ins->HowToPlay();
        });
    kit::Button(profile, "PrivacyPolicyButton", "Privacy policy", false, 552, 1204, 480, 136, 38)
        ->on_click.add([] {
            if (APIManager::ins)
                APIManager::ins->PrivacyPolicy();
        });
    (void)other;

    // The tab bar: five tabs, the selected one teal on a soft teal pill.
    Object* bar = kit::At(main, "TabBar", 0, kContentBottom, 1080, kTabBarHeight);
    kit::Panel(bar, look::NavyDeep(), 0);
    Object* rule = kit::At(bar, "Rule", 0, 0, 1080, 2);
    kit::Panel(rule, White(0.08f), 0);
    auto* tabs = bar->add<TabManager>();
    tabs->tabPanels = {home, leaderboard, league, cards, profile};
    tabs->selectedColor = look::Teal(0.16f);
    tabs->normalColor = engine::Color::clear();
    tabs->selectedLabelColor = look::Teal();
    tabs->normalLabelColor = look::TextMuted();
    const char* names[] = {"Home", "Leaderboard", "League", "Cards", "Profile"};
    const char* icons[] = {"home", "leaderboard", "league", "cards", "profile"};
    for (int i = 0; i < 5; ++i) {
        Object* tab = kit::At(bar, std::string(names[i]) + "Tab", i * 216.f, 0, 216, kTabBarHeight);
        kit::Panel(tab, engine::Color::clear(), 0);
        Object* pill = kit::At(tab, "Pill", 48, 22, 120, 76);
        auto* pillImg = kit::Panel(pill, engine::Color::clear(), 38);
        engine::Image* glyph = AddIcon(pill, icons[i], look::TextMuted(), 34, 12, 52);
        auto* label = kit::Label(tab, "Label", names[i], 28, i == 0, look::TextMuted(),
                                 TextAlign::Center, 0, 104, 216, 48);
        tabs->buttonContainer.push_back(pillImg);
        tabs->buttonLabels.push_back(label);
        tabs->buttonIcons.push_back(glyph);
        auto* button = tab->add<engine::Button>();
        button->on_click.add([tabs, i] {
            // The leaderboards tab opens on its scopes, not on the board last looked at, whose
            // rows stood where the scope buttons are tapped. It switches before the tab shows,
            // so the board is not loaded again on the way.
            if (i == 1 && LeaderBoardManager::ins)
                LeaderBoardManager::ins->DisplayMainLeaderBoard();
            const bool opening = tabs->previousIndex != i;
            tabs->OnClickTabButton(i);
            // The league tab shows the current league at once.
            if (i == 2 && opening)
                OpenLeague();
        });
        if (i == 0)
            ui.dashBoardButton = button;
    }
    // Panels other than home start hidden; home starts selected.
    for (std::size_t i = 1; i < tabs->tabPanels.size(); ++i)
        tabs->tabPanels[i]->set_active(false);
    tabs->buttonContainer[0]->color = tabs->selectedColor;
    tabs->buttonLabels[0]->color = tabs->selectedLabelColor;
    tabs->buttonIcons[0]->color = tabs->selectedLabelColor;
}

// On the match choice: says, each time it opens, whom the match is against, so the same box of
// the solo button and of the three online scopes tells them apart.
struct MatchChoiceText : engine::Behaviour {
    engine::Ref<engine::Text> caption, text;
    void on_enable() override {
        const GAME game = GamePlayManager::ins ? GamePlayManager::ins->game : GAME::SOLO_PLAY;
        const std::string brand =
            PlayerInviteManager::ins ? PlayerInviteManager::ins->brandName : std::string();
        std::string against;
        switch (game) {
            case GAME::DEALERSHIP:
                against = "Against a colleague at your dealership";
                break;
            case GAME::BRAND:
                against = brand.empty() ? "Against a dealer of the brand"
                                        : "Against a dealer of " + brand;
                break;
            case GAME::VARNHOLT:
                against = "Against anyone in the group";
                break;
            default:
                against = "Against the computer";
                break;
        }
        if (caption)
            caption->set_text(game == GAME::SOLO_PLAY ? "S O L O   P L A Y"
                                                      : "O N L I N E   D U E L");
        if (text)
            text->set_text(against + ": classic deals more cards; mini is over in a few rounds.");
    }
};

// A modal card in the middle of a dim overlay.
Object* Dialog(Object* canvas, const std::string& name, float height, Object** panelOut) {
    Object* screen = kit::Fill(canvas, name);
    kit::Overlay(screen, "Dim");
    screen->find("Dim")->add<engine::Button>();  // presses behind the dialog go nowhere
    Object* panel = kit::At(screen, "Panel", 72, (1920 - height) / 2, 936, height);
    kit::Panel(panel, look::Surface(), 32);
    kit::SoftShadow(panel, 48, 18, 0.5f);
    panel->add_with<engine::Outline>([](engine::Outline& l) {
        l.color = engine::Color{1, 1, 1, 0.08f};
        l.width = 2;
    });
    *panelOut = panel;
    screen->set_active(false);
    return screen;
}

}  // namespace

// Turns the catalogue's gallery into the cards tab. It needs the "AllCards" object with its
// viewport and the tab bar to exist, so BuildMenuScene calls it after BuildMenuScreens and
// AddBackendToMenu. If a piece is missing it returns before changing anything and the plain cards
// panel stays in use.
void FinishMenuScreens(Object* canvas, UIManager& ui) {
    Object* gallery = canvas->find("AllCards");
    Object* view = gallery ? gallery->find("Viewport") : nullptr;
    Object* bar = canvas->find("MainContainer/TabBar");
    auto* tabs = bar ? bar->get<TabManager>() : nullptr;
    if (!view || !tabs || tabs->tabPanels.size() < 4)
        return;
    // The gallery stands in for the cards tab: below the title, clipped, scrolled, and shown
    // and hidden by the tab bar (the cards tab's own panel keeps the title).
    PlaceTopLeft(view, 0, 180, 1080, kContentBottom - 180);
    // The viewport may already have an image, so a transparent one is added just when there is
    // none.
    if (!view->get<engine::Image>())
        kit::Panel(view, engine::Color::clear(), 0);
    view->add<engine::RectMask>();
    auto* scroll = view->add<Scroll>();
    scroll->viewport = view;
    // The scroller moves the parent that holds the gallery's cards, so ui.allCardsParent has to be
    // set before this call.
    scroll->content = ui.allCardsParent;
    scroll->scrollSensitivity = -80;
    // The old panel is remembered before its slot is overwritten, because its title is still
    // needed. Once out of the list the tab bar no longer shows it, and it stays hidden from
    // BuildTabs, so the title would vanish with it if it were not moved.
    engine::ObjectRef cardsTab = tabs->tabPanels[3];
    tabs->tabPanels[3] = gallery;
    // The tab bar acts on the gallery from the next press on. Until then its visibility is set
    // here from the tab that is currently selected.
    gallery->set_active(tabs->previousIndex == 3);
    // Opening the tab lays the gallery out afresh from the catalogue.
    if (engine::Object* tab = bar->find("CardsTab"))
        if (auto* b = tab->get<engine::Button>())
            b->on_click.add([] {
                // Tested at the press, so the tab still opens without a catalogue and shows the
                // gallery as it stands.
                if (AllCardsManager::instance)
                    AllCardsManager::instance->DisplayAllCards();
            });
    // The title goes with the gallery.
    if (cardsTab)
        cardsTab->find("Title")->set_parent(gallery);
}

namespace {

// The game-type choice.
Object* BuildGameTypeScreen(Object* canvas, UIManager& ui) {
    Object* panel = nullptr;
    Object* type = Dialog(canvas, "GameType", 680, &panel);
    ui.gameType = type;
    auto* choice = type->add<MatchChoiceText>();
    choice->caption = kit::Label(panel, "Caption", "S O L O   P L A Y", 26, true, look::Teal(),
                                 TextAlign::Center, 0, 44, 936, 40);
    kit::Label(panel, "Title", "Choose a match", 52, true, White(), TextAlign::Center, 0, 88, 936,
               70);
    choice->text = kit::Label(panel, "Text", "", 32, false, look::TextSecondary(), TextAlign::Top,
                              60, 172, 816, 100);
    kit::Button(panel, "ClassicButton", "Classic", true, 60, 296, 816, 136)->on_click.add([] {
        if (GamePlayManager::ins)
            GamePlayManager::ins->SetGameType(static_cast<int>(GAME_TYPE::CLASSIC));
    });
    kit::Button(panel, "MiniButton", "Mini", false, 60, 462, 816, 136)->on_click.add([] {
        if (GamePlayManager::ins)
            GamePlayManager::ins->SetGameType(static_cast<int>(GAME_TYPE::MINI));
    });
    IconButton(panel, "CloseButton", "close", 936 - 112, 24, 88)->on_click.add([] {
        if (UIManager::ins)
            UIManager::ins->ShowHideGameType(false);
    });
    return type;
}

// Containers that the standings and online screens fill: in their places, with a close.
void BuildLaterContainers(Object* canvas, UIManager& ui) {
    struct Later {
        const char* name;
        const char* title;
        engine::ObjectRef UIManager::*field;
    };
    for (Later l : {Later{"BrandList", "Pick a brand", &UIManager::brandLogoListContainer},
                    Later{"InvitePlayer", "Invite a player", &UIManager::invitePlayerContainer},
                    Later{"League", "Current league", &UIManager::leagueContainer},
                    Later{"Archive", "League archive", &UIManager::archiveContainer}}) {
        Object* screen = kit::Fill(canvas, l.name);
        kit::Panel(screen, look::Navy(), 0);
        kit::Gradient(screen, look::NavyLift(), look::NavyDeep());
        Object* content = nullptr;
        ListScreen(screen, "List", l.title, "Loading\u2026", &content);
        engine::ObjectRef ref = screen;
        kit::Button(screen, "CloseButton", "\u2715", false, 928, 64, 104, 104, 40)
            ->on_click.add([ref] {
                if (ref)
                    ref->set_active(false);
            });
        screen->set_active(false);
        ui.*l.field = screen;
    }
}

// Settings: slides in from the right, with the sound and vibration switches.
void BuildSettingsScreen(Object* canvas, UIManager& ui, OtherContainer* other) {
    Object* settings = kit::Fill(canvas, "Settings");
    ui.settingsContainer = settings;
    kit::Panel(settings, look::Navy(), 0);
    kit::Gradient(settings, look::NavyLift(), look::NavyDeep());
    kit::Label(settings, "Title", "Settings", 64, true, White(), TextAlign::Left, 48, 64, 800, 90);
    const char* switches[] = {"SoundToggle", "VibrationToggle"};
    const char* captions[] = {"Sound effects", "Vibration on your turn"};
    for (int i = 0; i < 2; ++i) {
        Object* row =
            kit::At(settings, std::string(switches[i]) + "Row", 48, 200 + i * 160.f, 984, 136);
        kit::Panel(row, look::Surface(), 24);
        kit::Label(row, "Caption", captions[i], 38, false, White(), TextAlign::Left, 36, 0, 700,
                   136);
        Object* sw = kit::At(row, switches[i], 984 - 36 - 150, 34, 150, 68);
        kit::Panel(sw, look::Track(), 34);
        // The off knob sits on the track at the left; the on face covers it with its own knob
        // at the right, so the switch has a knob either way.
        Object* offKnob = kit::At(sw, "OffKnob", 6, 6, 56, 56);
        kit::Panel(offKnob, look::TextSecondary(), 28);
        Object* on = kit::At(sw, "On", 0, 0, 150, 68);
        kit::Panel(on, look::Teal(), 34);
        Object* knob = kit::At(on, "Knob", 88, 6, 56, 56);
        kit::Panel(knob, White(), 28);
        auto* tg = sw->add_with<engine::Toggle>([&](engine::Toggle& t) { t.graphic = on; });
        tg->set_is_on(true, false);
        on->set_active(true);
        engine::Ref<engine::Toggle> ref = tg;
        // The whole row is the switch's: a tap on its caption flips it as a tap on the switch
        // does (the switch, drawn over the row, takes its own taps).
        row->add<engine::Button>()->on_click.add([ref] {
            if (engine::Toggle* t = ref.get())
                t->press();
        });
        tg->on_value_changed.add([ref, i](bool) {
            if (!AudioManager::Instance || !ref)
                return;
            if (i == 0)
                AudioManager::Instance->SoundToggle(*ref.get());
            else
                AudioManager::Instance->VibrationToggle(*ref.get());
        });
    }
    engine::ObjectRef settingsRef = settings;
    IconButton(settings, "CloseButton", "close", 928, 64)->on_click.add([other, settingsRef] {
        other->CloseScreen(settingsRef.get());
    });
    settings->set_anchored_position({800, 0});
    settings->set_active(false);
    canvas->find("Profile/SettingsButton")
        ->get<engine::Button>()
        ->on_click.add([other, settingsRef] { other->DisplayScreen(settingsRef.get()); });
}

// The bottom panel: slides up from below with the secondary actions.
Object* BuildBottomPanel(Object* canvas, UIManager& ui, OtherContainer* other) {
    Object* bottomMain = kit::Fill(canvas, "BottomPanelMain");
    ui.bottomPanelMain = bottomMain;
    kit::Overlay(bottomMain, "Dim", 0.6f)->add<engine::Button>()->on_click.add([] {
        if (UIManager::ins)
            UIManager::ins->CloseBottomPanel();
    });
    Object* sheet = engine::Engine::current().create("BottomPanel", bottomMain);
    sheet->rect().anchor_min = {0, 0};
    sheet->rect().anchor_max = {1, 0};
    sheet->rect().pivot = {0.5f, 0};
    sheet->rect().size_delta = {0, 441};
    sheet->set_anchored_position({0, -441});
    ui.bottomPanel = sheet;
    kit::Panel(sheet, look::Surface(), 32);
    kit::Label(sheet, "Title", "More", 44, true, White(), TextAlign::Left, 48, 36, 600, 60);
    IconButton(sheet, "CloseBottomPanelButton", "close", 944, 24, 88)->on_click.add([] {
        if (UIManager::ins)
            UIManager::ins->CloseBottomPanel();
    });
    // The operator's pages, each on its own control: how to play, tips on playing, the game's
    // information page and the privacy policy.
    struct Page {
        const char* name;
        const char* label;
        const char* icon;
        float left, top;
    };
    const Page pages[] = {{"HowToPlayButton", "How to play", "info", 48, 136},
                          {"TipsButton", "Tips on playing", "check", 552, 136},
                          {"GameInfoButton", "Game info", "web", 48, 284},
                          {"PrivacyPolicyButton", "Privacy policy", "shield", 552, 284}};
    for (const Page& page : pages) {
        engine::Button* b =
            kit::Button(sheet, page.name, page.label, false, page.left, page.top, 480, 120, 34);
        if (auto* label = b->object().find("Label"))
            PlaceTopLeft(label, 96, 0, 360, 120);
        b->object().find("Label")->get<engine::Text>()->align = TextAlign::Left;
        AddIcon(&b->object(), page.icon, look::Teal(), 32, 32, 56);
        const std::string name = page.name;
        b->on_click.add([other, name] {
            APIManager* api = APIManager::ins;
            if (name == "GameInfoButton")
                other->OpenURL();
            else if (!api)
                return;
            else if (name == "HowToPlayButton")
                api->HowToPlay();
            else if (name == "TipsButton")
                api->TipsOnPlaying();
            else
                api->PrivacyPolicy();
        });
    }
    bottomMain->set_active(false);
    return bottomMain;
}

// The disclaimer, shown once per installation.
Object* BuildDisclaimer(Object* canvas, UIManager& ui) {
    Object* dpanel = nullptr;
    Object* disclaimer = Dialog(canvas, "Disclaimer", 520, &dpanel);
    ui.disclaimerContainer = disclaimer;
    kit::Label(dpanel, "Title", "Before you play", 52, true, White(), TextAlign::Center, 0, 48, 936,
               70);
    kit::Label(dpanel, "Text",
               "Duelvane is a game for dealership staff. The figures on the cards are for play "
               "only and may differ from a car's official data sheet.",
               34, false, look::TextSecondary(), TextAlign::Top, 60, 150, 816, 160);
    kit::Button(dpanel, "OkButton", "I understand", true, 60, 328, 816, 136)->on_click.add([] {
        if (UIManager::ins)
            UIManager::ins->ShowHideDisclaimer(false);
    });
    return disclaimer;
}

// The guest prompt: the guest manager fills it.
Object* BuildGuestPrompt(Object* canvas, UIManager& ui) {
    Object* guest = kit::Fill(canvas, "GuestLogin");
    guest->set_active(false);
    ui.guestLoginCanvas = guest;
    return guest;
}

}  // namespace

void BuildMenuScreens(Object* canvas, UIManager& ui) {
    Object* main = kit::Fill(canvas, "MainContainer");
    ui.mainContainer = main;
    auto* other = main->add<OtherContainer>();
    BuildTabs(main, ui, *other);
    Object* type = BuildGameTypeScreen(canvas, ui);
    BuildLaterContainers(canvas, ui);
    BuildSettingsScreen(canvas, ui, other);
    Object* bottomMain = BuildBottomPanel(canvas, ui, other);
    Object* disclaimer = BuildDisclaimer(canvas, ui);
    Object* guest = BuildGuestPrompt(canvas, ui);
    BuildInvitationList(canvas, ui,
                        main->find("HomeTab/NotificationButton")->get<engine::Button>());

    // One dialog at a time: a message first, then the guest prompt (which decides how the user
    // plays), the disclaimer, the match choice and the bottom panel.
    auto* gate = canvas->add<DialogGate>();
    for (Object* d : {guest, disclaimer, type, bottomMain})
        gate->dialogs.emplace_back(d);
}

}  // namespace game
