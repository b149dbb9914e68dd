// The menu scene "MenuScene": every container of the menu with the match table, and the managers.
// The containers whose screens come later (leaderboards, league, archive, brand list, invitations,
// profile, settings) stand in their places empty.
#include "game/scenes/MenuScene.h"

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "engine/video.h"
#include "game/backend/APIManager.h"
#include "game/backend/AllCardsManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/match/CardDataElement.h"
#include "game/match/GamePlayManager.h"
#include "game/model/GameSettings.h"
#include "game/online/ChatManager.h"
#include "game/online/PlayerInviteManager.h"
#include "game/online/RoomManager.h"
#include "game/online/SenderReciver.h"
#include "game/scenes/BackendMenu.h"
#include "game/scenes/CardFace.h"
#include "game/scenes/MatchTable.h"
#include "game/scenes/MenuScreens.h"
#include "game/scenes/ResultScreen.h"
#include "game/scenes/SplashOverlay.h"
#include "game/screens/InviteScreens.h"
#include "game/screens/StandingsScreens.h"
#include "game/shell/AudioManager.h"
#include "game/shell/LookKit.h"
#include "game/shell/MessageBox.h"
#include "game/shell/MyDebug.h"
#include "game/shell/Palette.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// The hooks of MatchSeams, all set here where the menu scene is composed, and put back to empty
// when the scene goes. Each reads its manager's static field when it runs, so a hook whose
// manager is gone does nothing. A scene built after this one set its own hooks already; only the
// newest wiring clears them.
struct MatchSeamsWiring : engine::Behaviour {
    static inline int newest = 0;
    int id = 0;
    RoomManager* room = nullptr;
    SenderReciver* messenger = nullptr;
    void on_destroy() override {
        if (id != newest) {
            return;
        }
        if (MatchSeams::room == room) {
            MatchSeams::room = nullptr;
        }
        if (MatchSeams::messenger == messenger) {
            MatchSeams::messenger = nullptr;
        }
        MatchSeams::MatchStart = nullptr;
        MatchSeams::MatchWin = nullptr;
        MatchSeams::SoloMatchStart = nullptr;
        MatchSeams::CurrentMatch = nullptr;
        MatchSeams::GetUserName = nullptr;
        MatchSeams::GetUserNameSimple = nullptr;
        MatchSeams::SendInvitation = nullptr;
        MatchSeams::SetInviteScope = nullptr;
        MatchSeams::SetBrandName = nullptr;
    }
};

void WireMatchSeams(engine::Object* managers, RoomManager* room, SenderReciver* messenger) {
    MatchSeams::room = room;
    MatchSeams::messenger = messenger;
    MatchSeams::MatchStart = [] {
        if (APIManager::ins)
            APIManager::ins->MatchStart();
    };
    MatchSeams::MatchWin = [] {
        if (APIManager::ins)
            APIManager::ins->MatchWin();
    };
    MatchSeams::SoloMatchStart = [](MatchSeams::SoloStarted done) {
        if (APIManager::ins)
            APIManager::ins->SoloMatchStart(std::move(done));
        else if (done)
            done(std::nullopt, {});
    };
    MatchSeams::CurrentMatch = [] {
        MatchReport r;
        if (GamePlayManager* gm = GamePlayManager::ins) {
            r.game = gm->game;
            r.score = gm->GetScore();
            r.online = gm->isMultiplayer();
            r.matchId = gm->SoloMatchId();
            r.gameType = static_cast<int>(gm->game_type);
            for (std::size_t i = 0; i < gm->Picks().size(); ++i) {
                r.picks += (i ? "," : "") + std::to_string(gm->Picks()[i]);
            }
        }
        return r;
    };
    MatchSeams::GetUserName = [] {
        return UserProfileManager::ins ? UserProfileManager::ins->GetUserName()
                                       : std::string("Player");
    };
    MatchSeams::GetUserNameSimple = [] {
        return UserProfileManager::ins ? UserProfileManager::ins->GetUserNameSimple()
                                       : std::string("Player");
    };
    MatchSeams::SendInvitation = [](const std::string& to, const std::string& text) {
        if (ChatManager::ins)
            ChatManager::ins->SendInvitation(to, text);
    };
    MatchSeams::SetInviteScope = [](GAME g) {
        if (PlayerInviteManager::ins)
            PlayerInviteManager::ins->SetGame(g);
    };
    MatchSeams::SetBrandName = [](const std::string& name) {
        if (PlayerInviteManager::ins)
            PlayerInviteManager::ins->SetBrandName(name);
    };
    managers->add_with<MatchSeamsWiring>([&](MatchSeamsWiring& w) {
        w.id = ++MatchSeamsWiring::newest;
        w.room = room;
        w.messenger = messenger;
    });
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
        cards->ShowCardOnFace = [](engine::Object& face, const CardPtr& card,
                                   engine::Object* viewport) {
            if (auto* element = face.get<CardDataElement>()) {
                element->viewport = viewport;
                element->InitCardData(card);
                if (engine::Image* cover = element->cardCover.get())
                    cover->color.a = 0;
            }
        };
        cards->ShowPicturesOnFace = [](engine::Object& face) {
            if (auto* element = face.get<CardDataElement>())
                element->ShowPictures();
        };
    }
    if (MessageBox::Ins() == nullptr) {
        BuildMessageBox(e);
    }

    engine::Object* canvas = e.create("Canvas");
    Stretch(canvas);
    auto* background = canvas->add<engine::Image>();
    background->color = engine::Color::white();
    canvas->add_with<engine::Gradient>([](engine::Gradient& g) {
        g.top = look::NavyLift();
        g.bottom = look::NavyDeep();
    });
    engine::Object* managers = e.create("Managers", canvas);
    if (AudioManager::Instance == nullptr) {
        e.create("AudioManager")->add_with<AudioManager>([](AudioManager& a) {
            a.sounds = AudioManager::DefaultSounds();
        });
    }
    auto* gm = managers->add<GamePlayManager>();
    (void)gm;
    // The room manager before the messenger, and both before the match table subscribes.
    auto* room = managers->add<RoomManager>();
    auto* messenger = managers->add<SenderReciver>();
    WireMatchSeams(managers, room, messenger);
    // The chat connection lives for the whole run, across scene loads.
    if (ChatManager::ins == nullptr)
        e.create("ChatManager")->add<ChatManager>();
    room->OnOwnRoomJoined = [] {
        if (ChatManager::ins)
            ChatManager::ins->OnOwnRoomJoined();
    };
    room->OnLobbyJoinedToInvite = [] {
        if (PlayerInviteManager::ins)
            PlayerInviteManager::ins->GetOnlineplayers();
    };
    managers->add_with<MyDebug>([](MyDebug& d) { d.isDebugOn = MyDebug::launchDebugOn; });
    // The scene is built in one build scope, so UIManager's creation, which gives every button
    // its click sound, runs after all the buttons below exist.
    UIManager& ui = *managers->add<UIManager>();
    ui.LoadCatalogue = [] {
        if (AllCardsManager::instance) {
            AllCardsManager::instance->LoadAllCard();
        }
    };
    ui.IsMatchInPlay = [] {
        return GamePlayManager::ins && GamePlayManager::ins->gameState == GameState::PLAY;
    };

    BuildMenuScreens(canvas, ui);

    BuildGamePlayContainer(canvas, ui, managers);
    BuildWinLoseContainer(canvas, ui);
    BuildWaitingContainer(canvas, ui);
    BuildLoadingCanvas(canvas, ui);
    AddBackendToMenu(canvas, managers, ui);
    FinishMenuScreens(canvas, ui);
    // The league, the archive and the brand list fill their containers, the leaderboards their
    // tab panel above the tab bar.
    BuildStandingsScreens(ui, canvas->find("MainContainer/LeaderboardTab"), 184, managers);
    if (engine::Object* invite = ui.invitePlayerContainer.get()) {
        for (engine::Object* child : invite->children())
            child->destroy();
        BuildInvitePlayerScreen(invite, managers);
    }
    // A run that starts at the menu (offline) still opens with the splash where video can play.
    if (engine::video_available())
        BuildSplashOverlay(e);
    // The room connection's overlay, top left above everything, while the debug log is on.
    engine::Object* overlay = kit::At(canvas, "RoomText", 24, 24, 520, 200);
    room->roomText = kit::Label(overlay, "Text", "", 26, false, look::Gold(),
                                engine::TextAlign::TopLeft, 0, 0, 520, 200);
    overlay->set_active(MyDebug::launchDebugOn);
    RaiseOverlays(e);
}

}  // namespace

void RegisterMenuScene() {
    if (!engine::scene_registered("MenuScene")) {
        engine::register_scene("MenuScene", BuildMenuScene);
    }
}

}  // namespace game
