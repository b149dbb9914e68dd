// The built-in demo scene: a button, a text, a tweened object and a small scrolling list, so the
// driver has something to act on until the game's own scenes exist.
#include <string>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/tween.h"
#include "engine/ui.h"

namespace {

using namespace engine;

// Text that does not parse as a colour gives white, so a mistyped literal shows up as a white
// shape instead of stopping the scene.
Color hex(const char* text) {
    return parse_html_color(text).value_or(Color::white());
}

// Anchors at the parent's two opposite corners plus a zero size delta give the object the parent's
// own rectangle. A null parent makes a root object, as build does for the canvas.
Object* stretch(Engine& e, const char* name, Object* parent) {
    Object* o = e.create(name, parent);
    o->rect().anchor_min = {0, 0};
    o->rect().anchor_max = {1, 1};
    o->rect().size_delta = {0, 0};
    return o;
}

Object* label(Engine& e, const char* name, Object* parent, std::string text, Vec2 pos, Vec2 size,
              float font_size) {
    Object* o = e.create(name, parent);
    o->rect().anchored_position = pos;
    o->rect().size_delta = size;
    auto* t = o->add<Text>();
    t->set_text(std::move(text));
    t->font_size = font_size;
    return o;
}

// Image and Button sit on the returned object itself, so callers reach the click event through
// get<Button>(). The caption is a child label of the same 600 by 140 size.
Object* button(Engine& e, const char* name, Object* parent, const char* caption, Vec2 pos) {
    Object* o = e.create(name, parent);
    o->rect().anchored_position = pos;
    o->rect().size_delta = {600, 140};
    auto* img = o->add<Image>();
    img->color = hex("#19C3B1");
    img->corner_radius = 24;
    o->add<Button>();
    label(e, "Label", o, caption, {0, 0}, {600, 140}, 44)->get<Text>()->bold = true;
    return o;
}

// Moves its first child up and down with drags and wheels, as a list would.
class DemoScroller : public Behaviour {
  public:
    ObjectRef status;
    bool handles_drag() const override { return true; }
    bool handles_scroll() const override { return true; }
    // The drag delta is negated and the wheel is not: a delta.y of -10 adds 10 to the content's y,
    // and a wheel value of 1 adds 40.
    void on_drag(const PointerEvent& ev) override { move(-ev.delta.y); }
    void on_scroll(const PointerEvent& ev) override { move(ev.wheel * 40); }

  private:
    void move(float dy) {
        // Without a child nothing moves. A status object that is gone only skips the text, after
        // the move is done. The cast drops the fraction, so 12.7 reads as 12.
        if (Object* content = object().child(0)) {
            content->rect().anchored_position.y += dy;
            if (Object* s = status.get())
                s->get<Text>()->set_text("Scrolled to " + std::to_string(static_cast<int>(
                                                              content->anchored_position().y)));
        }
    }
};

// Shows the banner a second after the scene starts.
class DemoDirector : public Behaviour {
  public:
    ObjectRef banner;
    void on_start() override {
        // The banner is looked up through its ObjectRef when the call fires, not when it is
        // scheduled, so one that is gone by then is skipped.
        call_after(1.0, [this] {
            if (Object* b = banner.get())
                b->set_active(true);
        });
    }
};

void build(Engine& e) {
    Object* canvas = stretch(e, "Canvas", nullptr);
    stretch(e, "Background", canvas)->add<Image>()->color = hex("#0F1B2D");
    label(e, "Title", canvas, "<b>Duelvane</b> demo", {0, 760}, {1000, 120}, 64);

    Object* status = label(e, "Status", canvas, "Pressed 0 times", {0, 520}, {1000, 80}, 34);
    Object* play = button(e, "PlayButton", canvas, "PLAY", {0, 360});
    // The click handler outlives build, so the count lives on the heap and is owned by the
    // handler's capture.
    auto presses = std::make_shared<int>(0);
    play->get<Button>()->on_click.add([status = ObjectRef(status), presses] {
        ++*presses;
        if (Object* s = status.get())
            s->get<Text>()->set_text("Pressed " + std::to_string(*presses) +
                                     (*presses == 1 ? " time" : " times"));
    });

    Object* spinner = e.create("Spinner", canvas);
    spinner->rect().anchored_position = {0, 140};
    spinner->rect().size_delta = {160, 160};
    auto* img = spinner->add<Image>();
    img->color = hex("#FFC04C");
    // Half of the 160 side, which rounds the square into a circle.
    img->corner_radius = 80;
    // Loops of -1 with Yoyo repeat without end: 0.6 s up to 1.15, then 0.6 s back.
    tween::sequence()
        .append(tween::scale(spinner, 1.15f, 0.6f).ease(Ease::InOutSine))
        .loops(-1, LoopType::Yoyo)
        .id("demo-pulse");

    Object* list = e.create("List", canvas);
    list->rect().anchored_position = {0, -420};
    list->rect().size_delta = {800, 600};
    list->add<Image>()->color = hex("#16263D");
    list->add_with<DemoScroller>([&](DemoScroller& s) { s.status = status; });
    // This must stay the list's first child, because DemoScroller moves child 0.
    Object* content = e.create("Content", list);
    content->rect().size_delta = {800, 600};
    // The rows land at y 200, 0 and -200; at 140 high, that leaves gaps of 60.
    for (int i = 0; i < 3; ++i) {
        Object* row = button(e, "Row", content, ("Row " + std::to_string(i + 1)).c_str(),
                             {0, 200.0f - i * 200.0f});
        // The index is captured by value, so each row keeps its own number after the loop ends.
        row->get<Button>()->on_click.add([status = ObjectRef(status), i] {
            if (Object* s = status.get())
                s->get<Text>()->set_text("Row " + std::to_string(i + 1) + " pressed");
        });
    }

    Object* banner = label(e, "Banner", canvas, "Ready", {0, -820}, {1000, 100}, 44);
    // Hidden until DemoDirector, which sits on the canvas, switches it on.
    banner->set_active(false);
    canvas->add_with<DemoDirector>([&](DemoDirector& d) { d.banner = banner; });
}

// The constructor of this global registers build under the name that first_scene in main.cpp falls
// back to, so the two strings must match.
SceneRegistrar demo("DemoScene", build);

}  // namespace
