// Pointer input delivery: hit testing, presses, drags going up to the nearest scroller, wheels.
#include "engine/input.h"

#include <cmath>

#include "engine/decor.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace engine {
namespace {

// The first behaviour on o or an ancestor for which want() holds.
template <class F>
Behaviour* nearest(Object* o, F want) {
    for (; o; o = o->parent())
        for (auto& b : o->behaviours())
            if (b->is_active_and_enabled() && want(*b))
                return b.get();
    return nullptr;
}

bool blocked(const Object& o) {
    for (const Object* x = &o; x; x = x->parent())
        if (auto* g = x->get<OpacityGroup>(); g && !g->blocks_raycasts)
            return true;
    return false;
}

Object* hit_in(Object* o, Vec2 p) {
    if (o->is_destroyed() || !o->active_in_hierarchy())
        return nullptr;
    // What a mask clips is not there outside it: a list's rows scrolled out of its viewport do
    // not take the taps meant for what is drawn where they would be (the tab bar under a
    // gallery).
    if (auto* mask = o->get<RectMask>(); mask && mask->enabled() && !o->canvas_rect().contains(p))
        return nullptr;
    // Later children draw on top, so they are hit first.
    for (std::size_t i = o->child_count(); i-- > 0;)
        if (Object* h = hit_in(o->child(i), p))
            return h;
    auto* g = o->get<Graphic>();
    if (g && g->raycast_target && g->is_active_and_enabled() && o->canvas_rect().contains(p) &&
        !blocked(*o))
        return o;
    return nullptr;
}

}  // namespace

void Input::pointer_down(Vec2 p) {
    queue_.push_back({Kind::Down, p, 0, {}, false});
}
void Input::pointer_move(Vec2 p) {
    queue_.push_back({Kind::Move, p, 0, {}, false});
}
void Input::pointer_up(Vec2 p) {
    queue_.push_back({Kind::Up, p, 0, {}, false});
}
void Input::wheel(Vec2 p, float steps) {
    queue_.push_back({Kind::Wheel, p, steps, {}, false});
}
void Input::pointer_down_on(Object* target, Vec2 p) {
    queue_.push_back({Kind::Down, p, 0, target, true});
}
void Input::wheel_on(Object* target, Vec2 p, float steps) {
    queue_.push_back({Kind::Wheel, p, steps, target, true});
}

Object* Input::hit_test(Vec2 p) const {
    const auto& roots = engine_.roots();
    for (std::size_t i = roots.size(); i-- > 0;)
        if (Object* h = hit_in(roots[i], p))
            return h;
    return nullptr;
}

void Input::deliver() {
    if (queue_.empty())
        return;
    work_.clear();
    work_.swap(queue_);
    for (const Event& e : work_)
        handle(e);
}

void Input::handle(const Event& e) {
    PointerEvent ev;
    ev.position = e.point;
    ev.press_position = press_pos_;
    ev.delta = e.point - last_pos_;
    ev.target = hit_.get();
    switch (e.kind) {
        case Kind::Down: {
            down_ = true;
            dragging_ = false;
            press_pos_ = last_pos_ = e.point;
            Object* hit = e.forced ? e.target.get() : hit_test(e.point);
            hit_ = hit;
            forced_ = e.forced;
            ev.press_position = e.point;
            ev.delta = {};
            ev.target = hit;
            Behaviour* press = nearest(hit, [](Behaviour& b) { return b.handles_click(); });
            press_target_ = press;
            drag_target_ = nullptr;
            Behaviour* touched = nearest(hit, [](Behaviour& b) { return b.handles_drag(); });
            touch_target_ = touched;
            if (press)
                press->on_pointer_down(ev);
            if (touched)
                touched->on_touch_down(ev);
            break;
        }
        case Kind::Move: {
            if (!down_)
                break;
            last_pos_ = e.point;
            if (!dragging_) {
                Vec2 d = e.point - press_pos_;
                if (std::hypot(d.x, d.y) < drag_threshold)
                    break;
                Behaviour* drag =
                    nearest(hit_.get(), [](Behaviour& b) { return b.handles_drag(); });
                if (!drag)
                    break;
                dragging_ = true;
                drag_target_ = drag;
                // A drag that starts on a button scrolls its list instead of pressing it.
                if (Behaviour* press = press_target_.get(); press && press != drag) {
                    press->on_pointer_up(ev);
                    press_target_ = nullptr;
                }
                drag->on_begin_drag(ev);
            }
            if (Behaviour* drag = drag_target_.get())
                drag->on_drag(ev);
            break;
        }
        case Kind::Up: {
            if (!down_)
                break;
            down_ = false;
            last_pos_ = e.point;
            if (dragging_) {
                if (Behaviour* drag = drag_target_.get())
                    drag->on_end_drag(ev);
            } else if (Behaviour* touched = touch_target_.get()) {
                touched->on_touch_up(ev);
            }
            if (Behaviour* press = press_target_.get()) {
                press->on_pointer_up(ev);
                Object* now = hit_test(e.point);
                // A press aimed by the driver counts while the pointer stays on the element.
                bool still_on = forced_ && press->object().canvas_rect().contains(e.point);
                for (Object* o = now; o; o = o->parent())
                    if (o == &press->object())
                        still_on = true;
                if (!dragging_ && still_on)
                    press->on_pointer_click(ev);
            }
            dragging_ = false;
            press_target_ = nullptr;
            drag_target_ = nullptr;
            touch_target_ = nullptr;
            hit_ = nullptr;
            break;
        }
        case Kind::Wheel: {
            Object* hit = e.forced ? e.target.get() : hit_test(e.point);
            ev.target = hit;
            ev.wheel = e.wheel;
            if (Behaviour* s = nearest(hit, [](Behaviour& b) { return b.handles_scroll(); }))
                s->on_scroll(ev);
            break;
        }
    }
}

}  // namespace engine
