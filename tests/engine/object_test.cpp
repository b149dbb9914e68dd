// The object tree: hooks and their order, build scopes, scenes, driver paths, layout and input.
#include <string>
#include <vector>

#include "engine/decor.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "fixture.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

// A behaviour that records every hook call as "tag:hook" in a shared list, so a test can compare
// the exact order across objects. Without a log set it records nothing.
struct Hooks : Behaviour {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    int value = 0;
    void put(const char* what) {
        if (log)
            log->push_back(tag + ":" + what);
    }
    // Adds the value the field has at this moment, which shows whether the setup of the fields
    // came before on_create.
    void on_create() override { put(("create" + std::to_string(value)).c_str()); }
    void on_enable() override { put("enable"); }
    void on_start() override { put("start"); }
    void on_update() override { put("update"); }
    void on_late_update() override { put("late"); }
    void on_disable() override { put("disable"); }
    void on_destroy() override { put("destroy"); }
};

class ObjectTest : public EngineTest {
  public:
    // Public, like hooks(), because behaviours defined inside the tests reach the fixture from
    // outside its class.
    std::vector<std::string> log;
    // Destroy everything while the log still exists: the hooks write to it.
    void TearDown() override {
        // The log belongs to this class and the engine to its base, so the log is destroyed first.
        // Without this teardown the engine's own destructor could still run hooks that write to a
        // list that is gone. The frame afterwards lets the removals finish.
        for (Object* r : eng.roots())
            r->destroy();
        frames(1);
    }
    Hooks* hooks(Object* o, const char* tag, int value = 0) {
        // The fields are set in the callback because on an active object on_create runs as part of
        // the add. Set afterwards, the log pointer would still be null and the create and enable
        // lines would be lost.
        return o->add_with<Hooks>([&](Hooks& h) {
            h.log = &log;
            h.tag = tag;
            h.value = value;
        });
    }
};

TEST_F(ObjectTest, HooksRunInTheirDocumentedOrder) {
    Object* o = eng.create("O");
    hooks(o, "a");
    frames(1);
    o->destroy();
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:create0", "a:enable", "a:start", "a:update",
                                             "a:late", "a:disable", "a:destroy"}));
}

TEST_F(ObjectTest, InactiveParentDefersCreateUntilActivated) {
    Object* parent = eng.create("P");
    parent->set_active(false);
    Object* child = eng.create("C", parent);
    hooks(child, "c");
    EXPECT_FALSE(child->active_in_hierarchy());
    frames(2);
    EXPECT_TRUE(log.empty());
    // Create and enable run inside this call, with no frame in between. Start is not among them;
    // it waits for a frame.
    parent->set_active(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:create0", "c:enable"}));
}

TEST_F(ObjectTest, TemplateBuilderSetsFieldsBeforeCreate) {
    // While a template builder runs, the hooks of what it adds are held back until it returns.
    // That is why the value 42 is seen by on_create although the behaviour was added earlier with
    // 0.
    Template card = [this](Object* parent) {
        Object* o = eng.create("Card", parent);
        Hooks* h = hooks(o, "card");
        h->value = 42;  // set after add: on_create must still see it
        return o;
    };
    Object* hand = eng.create("Hand");
    Object* c = eng.instantiate(card, hand);
    EXPECT_EQ(c->parent(), hand);
    EXPECT_EQ(log, (std::vector<std::string>{"card:create42", "card:enable"}));
}

TEST_F(ObjectTest, BehavioursAddedDuringUpdateStartNextFrame) {
    struct Spawner : Behaviour {
        ObjectTest* t;
        bool done = false;
        void on_update() override {
            // Without this guard each update would add another behaviour and the second frame
            // would log more than the start under test.
            if (done)
                return;
            done = true;
            t->hooks(&object(), "late-born");
        }
    };
    auto* s = eng.create("S")->add<Spawner>();
    // Setting the pointer after the add is early enough here, because only on_update uses it and
    // that first runs in a frame.
    s->t = this;
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"late-born:create0", "late-born:enable"}));
    frames(1);
    // at() throws if the list is too short, so a missing start fails the test instead of reading
    // past the end.
    EXPECT_EQ(log.at(2), "late-born:start");
}

TEST_F(ObjectTest, SceneLoadKeepsOnlyKeptRoots) {
    register_scene("TestSceneA", [](Engine& e) { e.create("FromA"); });
    register_scene("TestSceneB", [](Engine& e) { e.create("FromB"); });
    ASSERT_TRUE(eng.load_scene("TestSceneA"));
    Object* keeper = eng.create("Keeper");
    Object* child = eng.create("Child", keeper);
    child->keep_across_scenes();  // keeps its root
    // A reference that turns false once its object is gone. A plain pointer could not be tested
    // after the load, since it would dangle.
    ObjectRef from_a = eng.find("FromA");
    ASSERT_TRUE(from_a);
    ASSERT_TRUE(eng.load_scene("TestSceneB"));
    // No frame has run since the load: outside a frame the scene change is complete when
    // load_scene returns.
    EXPECT_FALSE(from_a);
    EXPECT_TRUE(eng.find("Keeper/Child"));
    EXPECT_TRUE(eng.find("FromB"));
    EXPECT_EQ(eng.scene_name(), "TestSceneB");
    EXPECT_FALSE(eng.load_scene("NoSuchScene"));
}

TEST_F(ObjectTest, SceneLoadInsideAFrameHappensAtItsEnd) {
    register_scene("TestSceneC", [](Engine& e) { e.create("FromC"); });
    struct Loader : Behaviour {
        // Points to a variable of the test, because the Loader itself is destroyed by the scene it
        // loads and could not be asked afterwards.
        bool* found_during = nullptr;
        void on_update() override {
            engine().load_scene("TestSceneC");
            *found_during = engine().find("FromC") != nullptr;
        }
    };
    // Starts as true, so the false expected below also proves that the update ran.
    bool found_during = true;
    eng.create("Loader")->add<Loader>()->found_during = &found_during;
    frames(1);
    EXPECT_FALSE(found_during);
    EXPECT_TRUE(eng.find("FromC"));
    EXPECT_FALSE(eng.find("Loader"));
}

// A button that loads a scene from its press handler, pressed from outside a frame (as the
// driver presses), must outlive its own handler: the load waits until the handler has returned.
TEST_F(ObjectTest, SceneLoadFromAPressOutsideAFrameWaitsForTheHandler) {
    register_scene("TestSceneD", [](Engine& e) { e.create("FromD"); });
    Object* host = eng.create("Host");
    auto* button = host->add<Button>();
    ObjectRef host_ref = host;
    // Starts as false, so the test also fails if the handler is not called at all.
    bool alive_after_load_call = false;
    button->on_click.add([&] {
        eng.load_scene("TestSceneD");
        alive_after_load_call = host_ref && !host_ref->is_destroyed();
    });
    // dispatch marks the span in which handlers may run outside a frame. The load requested inside
    // is carried out after the press has returned and before dispatch itself does, so the checks
    // below need no frame.
    eng.dispatch([&] { button->press(); });
    EXPECT_TRUE(alive_after_load_call);
    EXPECT_FALSE(host_ref);
    EXPECT_TRUE(eng.find("FromD"));
    EXPECT_FALSE(eng.find("Host"));
}

TEST_F(ObjectTest, DriverPathsNumberSiblingsOfTheSameName) {
    Object* list = eng.create("List");
    Object* r1 = eng.create("Row", list);
    Object* other = eng.create("Other", list);
    Object* r2 = eng.create("Row", list);
    Object* r3 = eng.create("Row", list);
    eng.create("Label", r2);
    EXPECT_EQ(eng.path_of(r1), "List/Row");
    // Only siblings of the same name count, so Other does not use up a number and the third Row is
    // #3. The first has no suffix in path_of, though find also accepts "#1" for it.
    EXPECT_EQ(eng.path_of(r3), "List/Row#3");
    EXPECT_EQ(eng.find("List/Row#2/Label")->parent(), r2);
    EXPECT_EQ(eng.find("List/Row#1"), r1);
    EXPECT_EQ(eng.find("List/Other"), other);
    EXPECT_EQ(eng.find("List/Row#4"), nullptr);
    // Once destroyed, a sibling no longer counts.
    r1->destroy();
    // Numbers are worked out from the current siblings, so a path held by a script can come to
    // mean another object after a removal or a reorder.
    EXPECT_EQ(eng.path_of(r2), "List/Row");
    r3->set_sibling_index(0);
    EXPECT_EQ(eng.path_of(r3), "List/Row");
    // Roots reorder the same way (later roots draw on top).
    Object* top = eng.create("Top");
    top->set_as_first_sibling();
    EXPECT_EQ(eng.roots().front(), top);
    top->set_as_last_sibling();
    EXPECT_EQ(eng.roots().back(), top);
}

TEST_F(ObjectTest, CanvasRectResolvesAnchorsPivotAndScale) {
    Object* panel = eng.create("Panel");
    panel->rect().anchor_min = {0, 0};
    panel->rect().anchor_max = {1, 1};
    panel->rect().size_delta = {-80, -80};  // 40 units of margin on every side
    // The canvas is 1080 by 1920. Stretched anchors take the parent's size plus size_delta, so
    // 1080 - 80 = 1000 and 1920 - 80 = 1840, centred with 40 left on each side.
    EXPECT_EQ(panel->canvas_rect(), (Rect{40, 40, 1000, 1840}));
    Object* top = eng.create("Top", panel);
    top->rect().anchor_min = top->rect().anchor_max = {0.5f, 1};
    top->rect().pivot = {0.5f, 1};
    top->rect().size_delta = {200, 100};
    top->rect().anchored_position = {0, -10};
    // Anchor and pivot are both the middle of the top edge: x = 40 + 500 - 100 = 440. Anchored
    // positions grow upwards while canvas rects grow downwards, so -10 moves the object down to y
    // = 40 + 10 = 50.
    EXPECT_EQ(top->canvas_rect(), (Rect{440, 50, 200, 100}));
    panel->set_scale(0.5f);
    // Scaling works around the pivot, here the centre (540, 960): 500 by 920 starts at 540 - 250 =
    // 290 and 960 - 460 = 500. The child shrinks with its parent, and its offset of 10 becomes 5,
    // giving y = 505.
    EXPECT_EQ(panel->canvas_rect(), (Rect{290, 500, 500, 920}));
    EXPECT_EQ(top->canvas_rect(), (Rect{490, 505, 100, 50}));
    // Local position and anchored position describe the same point.
    EXPECT_EQ(top->local_position(), (Vec2{0, 910}));
    top->set_local_position({5, 900});
    EXPECT_EQ(top->anchored_position(), (Vec2{5, -20}));
}

class InputTest : public EngineTest {
  protected:
    struct Scroller : Behaviour {
        float moved = 0;
        int began = 0;
        // Opts in to drags. The row's button does not, so a drag that starts on the row is passed
        // up to the list.
        bool handles_drag() const override { return true; }
        void on_begin_drag(const PointerEvent&) override { ++began; }
        void on_drag(const PointerEvent& e) override { moved += e.delta.y; }
    };
    Object* list = nullptr;
    Object* row = nullptr;
    Scroller* scroller = nullptr;
    int clicks = 0;
    // The row is a child in the middle of the list, so a press at its centre lies over both. That
    // is what makes the tap and drag tests a choice between the two.
    void SetUp() override {
        list = eng.create("List");
        list->rect().size_delta = {800, 800};
        list->add<Image>();
        scroller = list->add<Scroller>();
        row = eng.create("Row", list);
        row->rect().size_delta = {800, 140};
        row->add<Image>();
        row->add<Button>()->on_click.add([this] { ++clicks; });
    }
    // Computed on each call, since some tests move the row.
    Vec2 center() const { return row->canvas_rect().center(); }
};

TEST_F(InputTest, ATapPressesTheButton) {
    // Down and up both arrive before a frame runs, so a tap that fits inside one frame still
    // counts.
    eng.input().pointer_down(center());
    eng.input().pointer_up(center());
    frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scroller->began, 0);
}

TEST_F(InputTest, ADragOnAButtonGoesToTheScrollerAndCancelsThePress) {
    Vec2 p = center();
    eng.input().pointer_down(p);
    frames(1);
    // Five moves of 10 units, one per frame, so the drag threshold is crossed on the way and not
    // in a single jump.
    for (int i = 1; i <= 5; ++i) {
        eng.input().pointer_move({p.x, p.y + 10.0f * i});
        frames(1);
    }
    eng.input().pointer_up({p.x, p.y + 50});
    frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(scroller->began, 1);
    EXPECT_FLOAT_EQ(scroller->moved, 50);  // from the move that crossed the threshold on
}

TEST_F(InputTest, NotInteractableOrCoveredButtonsDoNotPress) {
    row->get<Button>()->interactable = false;
    eng.input().pointer_down(center());
    eng.input().pointer_up(center());
    frames(1);
    EXPECT_EQ(clicks, 0);
    row->get<Button>()->interactable = true;
    Object* cover = eng.create("Cover");  // a later root draws on top and takes the hit
    cover->rect().size_delta = {1080, 1920};
    cover->add<Image>();
    eng.input().pointer_down(center());
    eng.input().pointer_up(center());
    frames(1);
    EXPECT_EQ(clicks, 0);
    // The cover is still drawn on top, but with its image out of the hit test the tap falls
    // through to the button.
    cover->get<Image>()->raycast_target = false;
    eng.input().pointer_down(center());
    eng.input().pointer_up(center());
    frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, RowsOutsideTheirListsMaskTakeNoTaps) {
    // A bar drawn before the list, where the list's last row hangs out of its viewport.
    int barClicks = 0;
    Object* bar = eng.create("Bar");
    bar->rect().size_delta = {1080, 200};
    // The list covers y 560 to 1360 on the canvas. At -600 the row's centre lies at 960 + 600 =
    // 1560, outside the list but inside the bar, which covers 1460 to 1660. The two ASSERT checks
    // below guard this setup.
    bar->rect().anchored_position = {0, -600};
    bar->add<Image>();
    bar->add<Button>()->on_click.add([&] { ++barClicks; });
    // Puts the bar below the list in drawing order, so without the mask the row would take the tap
    // and the bar would get nothing.
    bar->set_as_first_sibling();
    list->add<RectMask>();
    row->rect().anchored_position = {0, -600};
    const Vec2 p = row->canvas_rect().center();
    ASSERT_FALSE(list->canvas_rect().contains(p));
    ASSERT_TRUE(bar->canvas_rect().contains(p));
    auto tap = [&](Vec2 at) {
        eng.input().pointer_down(at);
        eng.input().pointer_up(at);
        frames(1);
    };
    tap(p);
    EXPECT_EQ(barClicks, 1);
    EXPECT_EQ(clicks, 0);
    // Inside the viewport the row is hit as before.
    row->rect().anchored_position = {0, 0};
    tap(center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, FindAllButtonsIncludesInactiveOnes) {
    Object* hidden = eng.create("Hidden");
    hidden->set_active(false);
    eng.create("B", hidden)->add<Button>();
    // The fixture's row button and the one under the inactive parent. Passing false keeps only the
    // active one.
    EXPECT_EQ(find_all_buttons(eng).size(), 2u);
    EXPECT_EQ(find_all_buttons(eng, false).size(), 1u);
}

}  // namespace

namespace {

TEST_F(ObjectTest, HooksThatChangeTheTreeWhileItChangesAreSafe) {
    // on_enable adds behaviours to its own object and on_disable re-activates it: the tree
    // ends in a consistent state and every hook runs on a live behaviour.
    struct Grower : Behaviour {
        int enables = 0;
        void on_enable() override {
            // Only the first enable adds behaviours. They are added while the engine is still
            // going through this object's behaviours, so its list grows in the middle of that
            // loop.
            if (++enables == 1)
                for (int i = 0; i < 8; ++i)
                    object().add<Behaviour>();
        }
    };
    struct Stubborn : Behaviour {
        // Reverses the deactivation from inside it, so the object is active again by the time the
        // outer set_active(false) returns.
        void on_disable() override { object().set_active(true); }
    };
    Object* parent = eng.create("P");
    Object* o = eng.create("O", parent);
    o->set_active(false);
    // The object is inactive, so on_enable does not run at this add but at the activation below,
    // when the other behaviour is already in the list.
    auto* g = o->add<Grower>();
    o->add<Behaviour>();  // one after it, so the loop still has work when the list grows
    o->set_active(true);
    EXPECT_EQ(g->enables, 1);
    // The Grower, the one added after it and the eight from on_enable.
    EXPECT_EQ(o->behaviours().size(), 10u);
    Object* s = eng.create("S");
    s->add<Stubborn>();
    s->set_active(false);
    EXPECT_TRUE(s->active_in_hierarchy());
    // One more frame runs the updates over both changed objects, which would expose a list left in
    // a broken state.
    frames(1);
}

}  // namespace
