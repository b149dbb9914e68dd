// Screen navigation in the menu scene: the tab bar's rules, the disclaimer once per
// installation, the bottom panel's slides, and the splash's timing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/ui.h"
#include "engine/video.h"
#include "game/backend/GuestManager.h"
#include "game/model/GameSettings.h"
#include "game/scenes/MenuScene.h"
#include "game/shell/MessageBox.h"
#include "game/shell/SplashScreen.h"
#include "game/shell/TabManager.h"
#include "game/shell/UIManager.h"

namespace {

// Runs shell components inside a real engine, stepping frames by hand and then reading active
// flags, positions, colours and alpha. The tab test wires a small tree itself, the menu tests load
// the registered scene through a fixture, and the splash tests use a rig whose video is a stub.
// Much of the state is global: the store, the log switch, GameSettings::ins, the managers' own ins
// pointers and the video opener. The fixture and the rig therefore install what they need before
// any object is created, and clear the settings pointer and the opener again afterwards.
constexpr double kFrame = 1.0 / 60;

TEST(Tabs, OnlyAChangeOfTabSwitchesPanelsButEveryClickHidesTheChoices) {
    engine::Engine eng;
    engine::Object* root = eng.create("Root");
    auto* ui = root->add<game::UIManager>();
    ui->gameType = eng.create("GameType", root);
    ui->brandLogoListContainer = eng.create("BrandList", root);
    engine::Object* a = eng.create("TabA", root);
    engine::Object* b = eng.create("TabB", root);
    b->set_active(false);
    auto* imgA = eng.create("ButtonA", root)->add<engine::Image>();
    auto* imgB = eng.create("ButtonB", root)->add<engine::Image>();
    // Creation already selects a tab, so the panels, images and colours have to be in place by
    // then; that is why they are filled in through the callback and not after the call.
    auto* tabs = eng.create("Tabs", root)->add_with<game::TabManager>([&](game::TabManager& t) {
        t.tabPanels = {a, b};
        t.buttonContainer = {imgA, imgB};
        t.selectedColor = engine::Color::rgba8(0x19, 0xC3, 0xB1);
        t.normalColor = engine::Color::clear();
    });
    // Creation selects tab 0 again: no panel changes, both choices hide.
    EXPECT_TRUE(a->active_self());
    EXPECT_FALSE(ui->gameType->active_self());
    // Creation has just hidden the choices. They are shown again so that the check after the click
    // proves the click hid them.
    ui->ShowHideGameType(true);
    ui->ShowHideBrandList(true);
    tabs->OnClickTabButton(1);
    EXPECT_FALSE(a->active_self());
    EXPECT_TRUE(b->active_self());
    EXPECT_EQ(imgB->color, tabs->selectedColor);
    EXPECT_EQ(imgA->color, tabs->normalColor);
    EXPECT_FALSE(ui->gameType->active_self());
    ui->ShowHideGameType(true);
    // Tab 1 is already selected, so its panel must stay as it is, while the game type choice
    // reopened above still has to close.
    tabs->OnClickTabButton(1);
    EXPECT_TRUE(b->active_self());
    EXPECT_FALSE(ui->gameType->active_self());
}

// Gives a menu test a fresh in-memory store and installed settings. The engine is a local of the
// test body, so it is destroyed before TearDown clears the settings pointer.
class Menu : public ::testing::Test {
  protected:
    void SetUp() override {
        // A new store per test keeps flags such as "Disclaimer" and "GUEST" from leaking into the
        // next one.
        engine::set_store(engine::Store::in_memory());
        engine::set_log_to_stderr(false);
        game::GameSettings::ins = &settings;
        game::RegisterMenuScene();
    }
    void TearDown() override {
        game::GameSettings::ins = nullptr;
        engine::set_log_to_stderr(true);
    }
    // Owned by the fixture, because GameSettings::ins holds a bare pointer to it for the whole
    // test.
    game::GameSettings settings;
};

TEST_F(Menu, TheDisclaimerShowsOnceWhenTheCardsFirstLoad) {
    // Two engines in turn over one store act as two launches of one installation: the scene is
    // built anew, but what the first run saved is still there for the second.
    for (int run = 0; run < 2; ++run) {
        engine::Engine eng;
        eng.load_scene("MenuScene");
        eng.run_frame(kFrame);  // UIManager's first frame loads the catalogue
        game::UIManager* ui = game::UIManager::ins;
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->disclaimerContainer->active_self(), run == 0) << "run " << run;
        ui->ShowHideDisclaimer(false);
    }
    EXPECT_EQ(engine::store().get_int("Disclaimer"), 1);
}

TEST_F(Menu, TheBottomPanelSlidesInAndOut) {
    engine::Engine eng;
    eng.load_scene("MenuScene");
    eng.run_frame(kFrame);
    game::UIManager* ui = game::UIManager::ins;
    ASSERT_TRUE(ui->bottomPanel && ui->bottomPanelMain && ui->bottomPanelButton);
    EXPECT_FALSE(ui->bottomPanelMain->active_self());
    ui->bottomPanelButton->press();
    EXPECT_TRUE(ui->bottomPanelMain->active_self());
    for (int i = 0; i < 30; ++i)
        eng.run_frame(kFrame);
    EXPECT_EQ(ui->bottomPanel->anchored_position(), (engine::Vec2{0, 0}));
    ui->CloseBottomPanel();
    // 17 frames are about 0.28 s and the 4 further down bring it to 0.35 s, so the slide has to
    // end between those two points.
    for (int i = 0; i < 17; ++i)
        eng.run_frame(kFrame);
    EXPECT_TRUE(ui->bottomPanelMain->active_self());  // the overlay waits for the slide
    for (int i = 0; i < 4; ++i)
        eng.run_frame(kFrame);
    // Closed means 441 units below the open position, since anchored y grows upwards.
    EXPECT_EQ(ui->bottomPanel->anchored_position(), (engine::Vec2{0, -441}));
    EXPECT_FALSE(ui->bottomPanelMain->active_self());
}

float Alpha(const engine::ObjectRef& o) {
    // An empty reference gives -1, which matches neither the 0 nor the 1 the tests expect, so a
    // missing dialog fails the check instead of being dereferenced.
    return o ? engine::effective_alpha(*o.get()) : -1.0f;
}

// A guest's first run opens the guest prompt and the disclaimer together: only the prompt shows
// until it closes, then the disclaimer; a message box goes before both. The online scopes of a
// guest look disabled and say why.
TEST_F(Menu, OneDialogShowsAtATimeAndAGuestsOnlineScopesSayWhyTheyAreOff) {
    // Set before the scene loads, so that the menu is built for a guest from the start.
    engine::store().set_int("GUEST", 1);
    engine::Engine eng;
    eng.load_scene("MenuScene");
    eng.run_frame(kFrame);
    // The end of a catalogue load asks for the guest prompt.
    game::GuestManager::ins->CheckGuestLogin();
    eng.run_frame(kFrame);
    game::UIManager* ui = game::UIManager::ins;
    // Both dialogs stay active at the same time; the waiting one is held back by its alpha, so the
    // active flag alone doesn't tell which one the user sees.
    ASSERT_TRUE(ui->guestLoginCanvas->active_self());
    ASSERT_TRUE(ui->disclaimerContainer->active_self());
    EXPECT_EQ(Alpha(ui->guestLoginCanvas), 1);
    EXPECT_EQ(Alpha(ui->disclaimerContainer), 0);

    game::MessageBox::Ins()->Show("Hello", game::MsgType::OKONLY, 1, nullptr);
    eng.run_frame(kFrame);
    EXPECT_EQ(Alpha(ui->guestLoginCanvas), 0);
    game::MessageBox::Ins()->OnClose();
    eng.run_frame(kFrame);
    EXPECT_EQ(Alpha(ui->guestLoginCanvas), 1);

    ASSERT_TRUE(
        eng.find("Canvas/GuestLogin/Panel/GuestLoginButton")->get<engine::Button>()->press());
    eng.run_frame(kFrame);
    EXPECT_EQ(Alpha(ui->disclaimerContainer), 1);

    engine::Object* dealership = eng.find("Canvas/MainContainer/HomeTab/DealershipButton");
    EXPECT_FALSE(dealership->get<engine::Button>()->interactable);
    EXPECT_LT(engine::effective_alpha(*dealership), 1);
    EXPECT_EQ(dealership->find("Subtitle")->get<engine::Text>()->text(),
              "Sign in from your dealership app");
    // Solo play is the counterpart: its full alpha shows that the dimming belongs to the online
    // scope and isn't cast over the whole tab by the open disclaimer.
    engine::Object* solo = eng.find("Canvas/MainContainer/HomeTab/SoloPlayButton");
    EXPECT_EQ(engine::effective_alpha(*solo), 1);
}

// The message box's buttons are centred: one spans the panel, two share it.
TEST_F(Menu, TheMessageBoxCentresItsButtons) {
    engine::Engine eng;
    eng.load_scene("MenuScene");
    eng.run_frame(kFrame);
    game::MessageBox* box = game::MessageBox::Ins();
    const engine::Rect panel = box->box->canvas_rect();
    box->Show("One", game::MsgType::OKONLY, 1, nullptr);
    eng.run_frame(kFrame);
    for (int i = 0; i < 20; ++i)
        eng.run_frame(kFrame);
    engine::Rect ok = box->okBtn->object().canvas_rect();
    EXPECT_NEAR(ok.x + ok.w / 2, panel.x + panel.w / 2, 1);
    // Shown again without closing, so the same box must go from one button to two.
    box->Show("Two", game::MsgType::YESNOBOTH, 1, nullptr);
    for (int i = 0; i < 20; ++i)
        eng.run_frame(kFrame);
    ok = box->okBtn->object().canvas_rect();
    const engine::Rect cancel = box->cancelBtn->object().canvas_rect();
    // The middle of the pair, from the left edge of OK to the right edge of Cancel: buttons 300
    // wide at x 200 and 580 would give (200 + 880) / 2 = 540.
    EXPECT_NEAR((ok.x + cancel.x + cancel.w) / 2, panel.x + panel.w / 2, 1);
    EXPECT_NEAR(ok.w, cancel.w, 1);
    box->OnClose();
}

// A three-second video of 30 frames a second, decoded by nothing: the seam the window build
// fills with FFmpeg.
struct ThreeSeconds : engine::VideoSource {
    std::uint8_t pixel[4] = {0, 0, 0, 255};
    std::uint64_t serial = 0;
    bool seek_forward(double s) override {
        // Counts from 1, so the first picture differs from the initial 0: second 0 gives 1 and
        // second 0.5 gives 16. At 60 engine frames a second, a serial lasts about two of them.
        serial = static_cast<std::uint64_t>(s * 30) + 1;
        return s < 3.0;
    }
    int width() const override { return 1; }
    int height() const override { return 1; }
    const std::uint8_t* rgba() const override { return pixel; }
    std::uint64_t frame_serial() const override { return serial; }
};

// A splash screen on a bare canvas, with a video that either plays for three seconds or fails to
// open. The opener is global, so it is installed before the player exists and removed in the
// destructor.
struct SplashRig {
    engine::Engine eng;
    game::SplashScreen* splash = nullptr;
    engine::Object* canvas = nullptr;
    explicit SplashRig(bool video_opens) {
        engine::set_video_opener(
            [video_opens](const std::string& asset) -> std::unique_ptr<engine::VideoSource> {
                // A null source is how an opener reports failure. The rig sets no asset on the
                // player, so the name compared here has to come from the splash code.
                if (!video_opens || asset != "Splash.mp4")
                    return nullptr;
                return std::make_unique<ThreeSeconds>();
            });
        canvas = eng.create("SplashCanvas");
        auto* vp = eng.create("Video", canvas)->add<engine::VideoPlayer>();
        engine::Object* fade = eng.create("Fade", canvas);
        auto* fadeImage = fade->add<engine::Image>();
        fade->set_active(false);
        splash = canvas->add_with<game::SplashScreen>([&](game::SplashScreen& s) {
            s.vp = vp;
            s.splashCanvas = canvas;
            s.fadeOutTexture = fadeImage;
        });
    }
    ~SplashRig() { engine::set_video_opener(nullptr); }
    void seconds(double s) {
        // Rounds to the nearest frame, so a product just under a whole number doesn't lose one:
        // 3.1 s is 186 frames.
        for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i)
            eng.run_frame(kFrame);
    }
};

// Checkpoints fall at 3.1, 4.1, 4.7 and 4.9 s. The blend is complete by the second, and the canvas
// goes between the last two, 1.7 to 1.9 s after the video's end.
TEST(Splash, GoneAboutOnePointEightSecondsAfterAThreeSecondVideo) {
    SplashRig rig(true);
    rig.seconds(3.1);
    EXPECT_TRUE(rig.splash->fadeNow);
    EXPECT_TRUE(rig.canvas->active_self());
    rig.seconds(1.0);
    EXPECT_NEAR(rig.splash->fadeOutTexture->color.r, rig.splash->newCol.r, 1e-5);
    EXPECT_NEAR(rig.splash->fadeOutTexture->color.a, rig.splash->newCol.a, 1e-5);
    rig.seconds(0.6);
    EXPECT_TRUE(rig.canvas->active_self());
    rig.seconds(0.2);
    EXPECT_FALSE(rig.canvas->active_self());
}

TEST(Splash, AQuarterSecondFrameMovesTheBlendByAQuarter) {
    SplashRig rig(true);
    rig.seconds(3.1);
    float t0 = rig.splash->t;
    // One long frame must advance the blend by its duration, not by a fixed step. The fade has
    // barely begun, so 0.25 more still falls short of the end, where clamping would hide a
    // difference.
    rig.eng.run_frame(0.25);
    engine::Color want = engine::lerp(engine::Color::white(), rig.splash->newCol, t0 + 0.25f);
    EXPECT_NEAR(rig.splash->fadeOutTexture->color.r, want.r, 1e-5);
}

TEST(Splash, AVideoThatCannotOpenEndsAtOnce) {
    engine::set_log_to_stderr(false);
    SplashRig rig(false);
    rig.seconds(0.1);
    EXPECT_TRUE(rig.splash->fadeNow);
    // Two seconds in all is less than the video's length, so the canvas can be gone only if the
    // wait for the video was skipped.
    rig.seconds(1.9);
    EXPECT_FALSE(rig.canvas->active_self());
    engine::set_log_to_stderr(true);
}

}  // namespace
