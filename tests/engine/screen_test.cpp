// Screen and camera projection, and the pause notification.
#include "engine/screen.h"

#include "fixture.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// Checks the mapping between world and screen positions, with the default camera and with a moved
// one, and then who receives a pause and in what order.
TEST(Screen, ProjectsWorldPointsAndBack) {
    Screen s;  // headless: 1080 x 1920, camera of 960 units half-height at the origin
    EXPECT_EQ(s.width, 1080);
    EXPECT_EQ(s.height, 1920);
    EXPECT_EQ(s.world_to_screen({0, 0}), (Vec2{540, 960}));
    EXPECT_EQ(s.world_to_screen({-540, 960}), (Vec2{0, 1920}));
    s.ortho_size = 5;
    s.camera_position = {1, 2};
    EXPECT_FLOAT_EQ(s.camera_height(), 10);
    // The height is twice ortho_size, and the width follows the window: 10 x 1080 / 1920 = 5.625.
    EXPECT_FLOAT_EQ(s.camera_width(), 5.625f);
    Vec2 p = s.world_to_screen({2, 2});
    // One unit is 1920 / 10 = 192 pixels, and the point lies one unit right of the camera.
    EXPECT_FLOAT_EQ(p.x, 540 + 192);
    EXPECT_FLOAT_EQ(p.y, 960);
    Vec2 back = s.screen_to_world(p);
    EXPECT_FLOAT_EQ(back.x, 2);
    EXPECT_FLOAT_EQ(back.y, 2);
    s.width = 2160;
    s.height = 1920;
    EXPECT_FLOAT_EQ(s.canvas_scale(), 1);  // a wide window letterboxes the portrait canvas
}

TEST_F(EngineTest, PauseReachesActiveBehavioursThenListeners) {
    struct Pausable : Behaviour {
        std::vector<int>* seen = nullptr;
        void on_pause(bool p) override { seen->push_back(p ? 1 : 0); }
    };
    std::vector<int> seen;
    eng.create("A")->add<Pausable>()->seen = &seen;
    Object* off = eng.create("Off");
    off->add<Pausable>()->seen = &seen;
    off->set_active(false);
    eng.on_pause.add([&](bool p) { seen.push_back(p ? 11 : 10); });
    eng.raise_pause(true);
    eng.raise_pause(false);
    // The inactive object adds nothing; in each round the behaviour comes before the listener.
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 0, 10}));
}

}  // namespace
