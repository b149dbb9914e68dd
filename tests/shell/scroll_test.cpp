// The inertial scroller: following the finger, the deceleration table, clamping, resizes, the
// normalized position and the visible band.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "game/shell/Scroll.h"

namespace {

// Feeds pointer, wheel and position calls to a scroller and checks where its content lands, frame
// by frame. The fixture puts content 3000 high in a viewport 1000 high, so the scroll range is 0
// to 2000 unless a test resizes the content. Most tests call the scroller's handlers directly; the
// row button test goes through the engine's input, to cover how a drag and a click compete. The
// last test needs no fixture and checks the band that decides which rows are visible.
constexpr double kFrame = 1.0 / 60;

class ScrollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = eng.create("Viewport");
        view->set_size({800, 1000});
        view->add<engine::Image>();
        content = eng.create("Content", view);
        // With anchor and pivot both at the top centre, the content's y is the distance scrolled:
        // 0 shows the top, and larger values move the content up.
        content->rect().anchor_min = content->rect().anchor_max = {0.5f, 1};
        content->rect().pivot = {0.5f, 1};
        content->set_size({800, 3000});
        scroll = view->add<game::Scroll>();
        scroll->viewport = view;
        scroll->content = content;
        eng.run_frame(kFrame);
    }
    float y() const { return content->anchored_position().y; }
    // Frames until the coasting stops, with the movement of each.
    std::vector<float> coast() {
        std::vector<float> steps;
        // The cap of 100 frames lets a scroller that never comes to rest fail a check instead of
        // hanging the test.
        for (int i = 0; i < 100 && scroll->velocity != 0; ++i) {
            float before = y();
            eng.run_frame(kFrame);
            steps.push_back(y() - before);
        }
        return steps;
    }
    engine::Engine eng;
    engine::Object* view = nullptr;
    engine::Object* content = nullptr;
    game::Scroll* scroll = nullptr;
};

TEST_F(ScrollTest, AFlickOfFortyCoastsByTheTableAndStops) {
    content->set_anchored_position({0, 500});
    // Canvas points grow downwards: the finger moves up by 10 four times.
    scroll->PointerDown({0, 900});
    for (float p : {890.f, 880.f, 870.f})
        scroll->Drag({0, p});
    EXPECT_EQ(y(), 530);  // the content follows the finger one to one
    scroll->PointerUp({0, 860});
    EXPECT_EQ(y(), 540);
    EXPECT_FLOAT_EQ(scroll->velocity, 10);
    // The flick of 40 leaves a velocity of 10, a quarter of it. The steps add up to 29, so the
    // content rests at 569; the final 0 is the frame in which the velocity runs out.
    EXPECT_EQ(coast(), (std::vector<float>{8, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(scroll->velocity, 0);
}

TEST_F(ScrollTest, ATapWithoutDragMovesAndDividesByFour) {
    content->set_anchored_position({0, 500});
    scroll->PointerDown({0, 700});
    // The release itself carries the movement, with no Drag before it: 6 up takes 500 to 506, and
    // 6 / 4 leaves 1.5.
    scroll->PointerUp({0, 694});
    EXPECT_EQ(y(), 506);
    EXPECT_FLOAT_EQ(scroll->velocity, 1.5f);
    EXPECT_EQ(coast(), (std::vector<float>{1, 0}));
}

TEST_F(ScrollTest, FlicksPastEitherEndStopAtTheRangeAndAPressStopsCoasting) {
    content->set_anchored_position({0, 1990});
    scroll->PointerDown({0, 900});
    // 400 more from 1990 would be 2390, so the position is held at 2000. The velocity is still
    // set, and coasting must not push past the end either.
    scroll->Drag({0, 500});
    scroll->PointerUp({0, 100});
    EXPECT_EQ(y(), 2000);  // D = 3000 - 1000
    EXPECT_GT(scroll->velocity, 0);
    coast();
    EXPECT_EQ(y(), 2000);

    scroll->PointerDown({0, 100});
    scroll->PointerUp({0, 900});
    EXPECT_LT(scroll->velocity, 0);
    eng.run_frame(kFrame);
    scroll->PointerDown({0, 500});  // a new press stops the coasting at once
    EXPECT_EQ(scroll->velocity, 0);
    scroll->PointerDown({0, 100});
    scroll->Drag({0, 3000});
    EXPECT_EQ(y(), 0);
}

TEST_F(ScrollTest, ShortContentNeverMovesAndReadsZero) {
    // The content is 400 shorter than the viewport, so the range must collapse to 0 and not turn
    // negative. The normalized position then reads 0, although long content at its top reads 1.
    content->set_size({800, 600});
    eng.run_frame(kFrame);
    scroll->PointerDown({0, 900});
    scroll->Drag({0, 700});
    scroll->PointerUp({0, 500});
    coast();
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
}

TEST_F(ScrollTest, ShrinkingTheContentReclampsOnTheNextFrame) {
    content->set_anchored_position({0, 1800});
    content->set_size({800, 2000});
    eng.run_frame(kFrame);
    // The range is now 2000 - 1000, so 1800 lies outside it and is pulled back to the new end.
    EXPECT_EQ(y(), 1000);
}

TEST_F(ScrollTest, NormalizedPositionReadsAndWrites) {
    int changed = 0;
    scroll->onValueChanged.add([&] { ++changed; });
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 1);
    scroll->setVerticalNormalizedPosition(0.25f);
    // 1 is the top and 0 the bottom, so 0.25 means (1 - 0.25) * 2000. The -3 below is treated as 0
    // and lands on 2000.
    EXPECT_EQ(y(), 1500);
    EXPECT_EQ(changed, 1);
    scroll->setVerticalNormalizedPosition(0.25f);
    EXPECT_EQ(changed, 1);  // no change, no event
    scroll->setVerticalNormalizedPosition(-3);
    EXPECT_EQ(y(), 2000);
}

TEST_F(ScrollTest, TheWheelMovesBySensitivityWithoutCoasting) {
    scroll->scrollSensitivity = -60;
    content->set_anchored_position({0, 500});
    scroll->Wheel(-2);  // towards the user: further down the list
    // -2 * -60 adds 120 to 500. A sensitivity of 0 turns the wheel off.
    EXPECT_EQ(y(), 620);
    EXPECT_EQ(scroll->velocity, 0);
    scroll->scrollSensitivity = 0;
    scroll->Wheel(5);
    EXPECT_EQ(y(), 620);
}

TEST_F(ScrollTest, ADragOnARowButtonScrollsTheListInsteadOfPressingIt) {
    engine::Object* row = eng.create("Row", content);
    row->rect().anchor_min = row->rect().anchor_max = {0.5f, 1};
    row->rect().anchored_position = {0, -100};
    row->set_size({800, 200});
    row->add<engine::Image>();
    int clicks = 0;
    row->add<engine::Button>()->on_click.add([&] { ++clicks; });
    eng.run_frame(kFrame);
    // The viewport's centre is the canvas centre (540, 960); the row sits at its top.
    eng.input().pointer_down({540, 560});
    eng.input().pointer_move({540, 540});
    // The finger has now gone 100 up and the list follows it, so the row stays more or less under
    // the pointer: it is the drag that cancels the click, not a release elsewhere.
    eng.input().pointer_move({540, 460});
    eng.input().pointer_up({540, 460});
    eng.run_frame(kFrame);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(y(), 0);
}

TEST_F(ScrollTest, ATouchThatBarelyMovesStopsTheCoastingAndNudgesTheList) {
    // Through the engine's input, where a drag only begins past its threshold: the touch's down
    // and up still reach the scroller. The viewport's centre is the canvas centre (540, 960).
    struct Touch {
        float dy;     // how far the finger moves up between down and up
        float moved;  // by the end of the frame of the up: the nudge, then its first coast step
    };
    for (Touch t : {Touch{0, 0}, Touch{6, 7}}) {
        content->set_anchored_position({0, 500});
        scroll->velocity = 40;  // coasting after a flick
        eng.run_frame(kFrame);
        ASSERT_NE(scroll->velocity, 0);
        const float before = y();
        eng.input().pointer_down({540, 960});
        eng.run_frame(kFrame);
        EXPECT_EQ(scroll->velocity, 0) << "a touch stops the list at once";
        EXPECT_EQ(y(), before);
        eng.input().pointer_up({540, 960 - t.dy});
        eng.run_frame(kFrame);
        EXPECT_EQ(y(), before + t.moved) << t.dy;
        coast();
    }
}

TEST(ScrollHider, RowsOnTheBandsEdgeCountAsHidden) {
    engine::Engine eng;
    engine::Object* view = eng.create("Viewport");
    view->set_size({800, 1000});
    engine::Object* content = eng.create("Content", view);
    content->set_size({800, 3000});
    content->rect().anchor_min = content->rect().anchor_max = {0.5f, 1};
    content->rect().pivot = {0.5f, 1};
    content->set_anchored_position({0, 500});
    auto* s = view->add<game::Scroll>();
    s->viewport = view;
    s->content = content;
    // Setup records the band in static fields, so the content has to be in position before it
    // runs.
    game::ScrollHider::Setup(*s);
    EXPECT_FLOAT_EQ(game::ScrollHider::contentTop, 500);
    EXPECT_FLOAT_EQ(game::ScrollHider::contentBottom, 1500);
    engine::Object* row = eng.create("Row", content);
    auto* group = row->add<engine::OpacityGroup>();
    struct Case {
        float p, h;
        bool visible;
    };
    // The cases fit one rule: a row shows when its top or bottom edge lies strictly between 500
    // and 1500, with the sign of the position ignored. 400 + 150 = 550 is inside, while 500 with
    // height 1000 touches both limits and hides.
    for (Case c : {Case{500, 1000, false}, Case{-600, 100, true}, Case{400, 150, true},
                   Case{1400, 200, true}, Case{100, 200, false}, Case{1500, 100, false}}) {
        EXPECT_EQ(game::ScrollHider::HideObject(row, group, c.p, c.h), c.visible) << c.p;
        EXPECT_EQ(group->alpha, c.visible ? 1 : 0);
    }
}

}  // namespace
