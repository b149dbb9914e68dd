// The menu scene "MenuScene": every container of the menu with the match table, and the managers.
// The containers whose screens come later (leaderboards, league, archive, brand list, invitations,
// profile, settings) stand in their places empty.
#include "game/scenes/MenuScene.h"

#include "engine/engine.h"
#include "engine/ui.h"
#include "game/backend/AllCardsManager.h"
#include "game/match/GamePlayManager.h"
#include "game/match/GameSettings.h"
#include "game/scenes/BackendMenu.h"
#include "game/scenes/MatchTable.h"
#include "game/screens/StandingsScreens.h"
#include "game/shell/AudioManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

engine::Object* Container(engine::Object* parent, const std::string& name, bool active) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    Stretch(o);
    o->set_active(active);
    return o;
}

engine::Button* MenuButton(engine::Object* parent, const std::string& name,
                           const std::string& label, float top) {
    engine::Object* o = engine::Engine::current().create(name, parent);
    PlaceTopLeft(o, 48, top, 984, 160);
    auto* image = o->add<engine::Image>();
    image->color = look::Surface();
    image->corner_radius = 28;
    auto* button = o->add<engine::Button>();
    engine::Object* text = engine::Engine::current().create("Label", o);
    Stretch(text);
    auto* t = text->add<engine::Text>();
    t->set_text(label);
    t->font_size = 44;
    t->bold = true;
    return button;
}

void BuildMenuScene(engine::Engine& e) {
    static GameSettings sceneSettings;
    if (GameSettings::ins == nullptr) {
        GameSettings::ins = &sceneSettings;
    }
    if (AllCardsManager::instance == nullptr) {
        engine::Object* catalogue = e.create("AllCardsManager");
        auto* cards = catalogue->add<AllCardsManager>();
        cards->cardTemplate = CardTemplate();
    }
    if (MessageBox::Ins() == nullptr) {
        BuildMessageBox(e);
    }

    engine::Object* canvas = e.create("Canvas");
    Stretch(canvas);
    auto* background = canvas->add<engine::Image>();
    background->color = look::Navy();
    engine::Object* managers = e.create("Managers", canvas);
    managers->add<AudioManager>();
    auto* gm = managers->add<GamePlayManager>();
    (void)gm;
    // The scene is built in one build scope, so UIManager's creation, which gives every button
    // its click sound, runs after all the buttons below exist.
    UIManager& ui = *managers->add<UIManager>();

    engine::Object* main = Container(canvas, "MainContainer", true);
    ui.mainContainer = main;
    struct Scope {
        const char* name;
        const char* label;
        GAME game;
    };
    float top = 520;
    for (Scope s : {Scope{"SoloPlayButton", "Solo play", GAME::SOLO_PLAY},
                    Scope{"DealershipButton", "Dealership", GAME::DEALERSHIP},
                    Scope{"BrandButton", "Brand", GAME::BRAND},
                    Scope{"GroupButton", "Varnholt group", GAME::VARNHOLT}}) {
        MenuButton(main, s.name, s.label, top)->on_click.add([g = s.game] {
            if (GamePlayManager::ins) {
                GamePlayManager::ins->SetGame(static_cast<int>(g));
            }
        });
        top += 200;
    }
    ui.dashBoardButton = MenuButton(main, "DashBoardButton", "Dashboard", 1700);

    engine::Object* type = Container(canvas, "GameType", false);
    ui.gameType = type;
    MenuButton(type, "ClassicButton", "Classic", 700)->on_click.add([] {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->SetGameType(static_cast<int>(GAME_TYPE::CLASSIC));
        }
    });
    MenuButton(type, "MiniButton", "Mini", 900)->on_click.add([] {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->SetGameType(static_cast<int>(GAME_TYPE::MINI));
        }
    });

    ui.brandLogoListContainer = Container(canvas, "BrandList", false);
    ui.invitePlayerContainer = Container(canvas, "InvitePlayer", false);
    ui.leagueContainer = Container(canvas, "League", false);
    ui.archiveContainer = Container(canvas, "Archive", false);
    ui.profileContainer = Container(canvas, "Profile", false);
    ui.settingsContainer = Container(canvas, "Settings", false);
    ui.disclaimerContainer = Container(canvas, "Disclaimer", false);
    ui.guestLoginCanvas = Container(canvas, "GuestLogin", false);

    BuildGamePlayContainer(canvas, ui, managers);
    BuildWinLoseContainer(canvas, ui);
    BuildWaitingContainer(canvas, ui);
    BuildLoadingCanvas(canvas, ui);
    AddBackendToMenu(canvas, managers, ui);
    // The league, the archive and the brand list fill their containers; the leaderboards wait
    // for a tab panel of their own.
    BuildStandingsScreens(ui, nullptr, 0);
}

}  // namespace

void RegisterMenuScene() {
    if (!engine::scene_registered("MenuScene")) {
        engine::register_scene("MenuScene", BuildMenuScene);
    }
}

}  // namespace game
