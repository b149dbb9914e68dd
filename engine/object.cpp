// Objects and behaviours: the tree, activation, the rectangle transform and its resolution.
#include "engine/object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

// Keeps activation, parent links and sibling order of the object tree in step, and works out
// rectangles from anchors. set_active and set_parent both finish in refresh_active, which walks
// down the subtree and either asks the engine to activate behaviours or stops their routines and
// calls on_disable. Hooks run in the middle of that walk and may change the tree, so code after a
// hook must look at the state again. Sizes and positions are computed on demand by walking up the
// parents; none are cached.
ObjectRef::ObjectRef(const Object* o) : id_(o ? o->id() : SlotId{}) {}

Object* ObjectRef::get() const {
    // The lookup uses the engine that is current at the time of the call; with none, the handle
    // reads as empty.
    Engine* e = Engine::current_or_null();
    if (!e || !id_.valid())
        return nullptr;
    return e->get(id_);
}

Behaviour* find_behaviour(SlotId id) {
    Engine* e = Engine::current_or_null();
    return e ? e->get_behaviour(id) : nullptr;
}

// ---- Behaviour ----

Engine& Behaviour::engine() const {
    return object_->engine();
}

void Behaviour::set_enabled(bool on) {
    if (enabled_ == on)
        return;
    enabled_ = on;
    // While the object is inactive only the flag changes, as no hook is due.
    if (destroyed_ || !object_->active_in_hierarchy())
        return;
    if (on) {
        object_->engine().request_activate(this);
    } else if (enable_fired_) {
        // Cleared before the hook, so that a hook which deactivates the object cannot cause a
        // second on_disable. Unlike refresh_active, this path does not stop routines.
        enable_fired_ = false;
        on_disable();
    }
}

bool Behaviour::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && object_->active_in_hierarchy() && !object_->is_destroyed();
}

RoutineRef Behaviour::start_routine(Routine r) {
    // enabled_ is not tested: a disabled behaviour on an active object may still start routines.
    if (destroyed_ || object_->is_destroyed() || !object_->active_in_hierarchy()) {
        log_error("start_routine: \"" + object_->name() +
                  "\" is inactive or destroyed; activate the object before starting a routine");
        return {};
    }
    return engine().scheduler().start(std::move(r), id_);
}

RoutineRef Behaviour::call_after(double seconds, std::function<void()> action) {
    if (destroyed_ || object_->is_destroyed() || !object_->active_in_hierarchy()) {
        log_error("call_after: \"" + object_->name() +
                  "\" is inactive or destroyed; the delayed call is dropped");
        return {};
    }
    return engine().scheduler().call_after(seconds, std::move(action), id_);
}

bool Behaviour::is_running(RoutineRef r) const {
    return engine().scheduler().running(r);
}

void Behaviour::stop_routine(RoutineRef r) {
    // Only a routine in this behaviour's own list is stopped; a ref to another's is ignored.
    for (auto& mine : routines_)
        if (mine == r) {
            engine().scheduler().stop(r);
            return;
        }
}

void Behaviour::stop_all_routines() {
    // Stopping runs the routines' cleanup, which may start or stop others: work on a copy.
    if (routines_.empty())
        return;
    std::vector<RoutineRef> copy = routines_;
    // A routine started by cleanup during this loop is not in the copy, so the loop does not stop
    // it.
    for (auto r : copy)
        engine().scheduler().stop(r);
}

void Behaviour::destroy() {
    if (destroyed_)
        return;
    engine().mark_destroyed(this);
}

// ---- Object ----

Object::~Object() = default;

void Object::attach(std::unique_ptr<Behaviour> b) {
    Behaviour* raw = b.get();
    // Set before activation because hooks reach the object and the engine through object_.
    raw->object_ = this;
    behaviours_.push_back(std::move(b));
    engine_->request_activate(raw);  // registers it and runs its hooks if the object is active
}

void Object::set_active(bool on) {
    if (active_self_ == on)
        return;
    active_self_ = on;
    // A root counts as having an active parent.
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void Object::refresh_active(bool parent_active) {
    bool now = parent_active && active_self_ && !destroyed_;
    // Children depend on this object only through this result, so if it is unchanged the walk ends
    // here. Toggling a parent thus leaves the subtree of a switched-off child alone.
    if (now == active_in_hierarchy_)
        return;
    // Stored before any hook runs, so that hooks see the new state and a nested call compares
    // against it.
    active_in_hierarchy_ = now;
    // Index loops, and a stop when the state flips back: a hook may add behaviours or children,
    // or activate or deactivate this very object again (which then does the rest itself).
    for (std::size_t i = 0; i < behaviours_.size() && active_in_hierarchy_ == now; ++i) {
        Behaviour* b = behaviours_[i].get();
        if (now) {
            if (!b->destroyed_)
                engine_->request_activate(b);
            continue;
        }
        // Done for disabled behaviours too, since they can still own routines.
        b->stop_all_routines();
        if (b->enable_fired_) {
            b->enable_fired_ = false;
            b->on_disable();
        }
    }
    for (std::size_t i = 0; i < children_.size() && active_in_hierarchy_ == now; ++i)
        children_[i]->refresh_active(active_in_hierarchy_);
}

void Object::set_parent(Object* parent) {
    if (parent == parent_ || parent == this || destroyed_)
        return;
    if (parent && parent->destroyed_) {
        log_error("set_parent: \"" + parent->name_ + "\" is being destroyed; \"" + name_ +
                  "\" stays where it is");
        return;
    }
    // Walks up from the new parent. Accepting a descendant would close a loop, and the walks to
    // the root, such as frame_of, would not end.
    for (Object* p = parent; p; p = p->parent_)
        if (p == this) {
            log_error("set_parent: \"" + name_ + "\" cannot become a child of its own descendant");
            return;
        }
    if (parent_) {
        auto& sib = parent_->children_;
        // Relies on each object being listed by its parent, or among the roots if it has none;
        // erasing at end() is undefined.
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else {
        engine_->remove_root(this);
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    else
        engine_->add_root(this);
    // Hooks follow only if the result changes, so a move between two active parents runs none.
    // rect_ is not adjusted, so the place on the canvas may shift.
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

int Object::sibling_index() const {
    const auto& sib = parent_ ? parent_->children_ : engine_->roots();
    auto it = std::find(sib.begin(), sib.end(), this);
    return static_cast<int>(it - sib.begin());
}

void Object::set_sibling_index(int i) {
    // Roots are siblings too: later roots draw on top.
    auto& sib = parent_ ? parent_->children_ : engine_->roots_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so i is the final position: moving A to 2 in A, B, C leaves B, C
    // and then gives B, C, A.
    i = std::clamp(i, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + i, this);
}

void Object::set_as_last_sibling() {
    // Any index past the end is clamped to the last place.
    set_sibling_index(1 << 30);
}
void Object::set_as_first_sibling() {
    set_sibling_index(0);
}

// An empty path gives the object itself. The search commits to the first live match at each level:
// if two children are named "a" and only the second has a "b", "a/b" gives nullptr.
Object* Object::find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (Object* c : cur->children_)
            if (!c->destroyed_ && c->name_ == part) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

void Object::destroy() {
    if (destroyed_)
        return;
    engine_->mark_destroyed(this);
}

void Object::keep_across_scenes() {
    Object* root = this;
    while (root->parent_)
        root = root->parent_;
    // The flag stays on the object that is the root now; moving it under another parent later does
    // not pass the flag on.
    root->keep_ = true;
}

void Object::stop_all_routines() {
    // Covers this object's behaviours only, not its children's. The index loop allows for cleanup
    // that adds behaviours.
    for (std::size_t i = 0; i < behaviours_.size(); ++i)
        behaviours_[i]->stop_all_routines();
}

// ---- Rectangle transform resolution ----

namespace {

// The resolved frame of an object: the pivot's position on the canvas (y up), the scale that
// applies to its own units, its size in its own units and its pivot.
struct Frame {
    Vec2 pivot_pos;
    float scale;
    Vec2 size;
    Vec2 pivot;
};

// Must agree with parent_size and parent_pivot, which give a root the same canvas size and central
// pivot.
Frame root_frame() {
    return {{kCanvasWidth * 0.5f, kCanvasHeight * 0.5f},
            1,
            {kCanvasWidth, kCanvasHeight},
            {0.5f, 0.5f}};
}

// With anchors 0 and 1 in a parent 800 wide, a size_delta of -20 gives 780; with equal anchors the
// size is size_delta itself.
Vec2 resolved_size(const RectTransform& r, Vec2 parent_size) {
    return {(r.anchor_max.x - r.anchor_min.x) * parent_size.x + r.size_delta.x,
            (r.anchor_max.y - r.anchor_min.y) * parent_size.y + r.size_delta.y};
}

// The anchor reference point relative to the parent's pivot, in the parent's units.
Vec2 anchor_reference(const RectTransform& r, Vec2 parent_size, Vec2 parent_pivot) {
    // The pivot picks the point between the anchors: anchors 0 and 1 with pivot 0.5 give 0.5,
    // which is offset 0 from a parent pivot of 0.5.
    Vec2 a{lerp(r.anchor_min.x, r.anchor_max.x, r.pivot.x),
           lerp(r.anchor_min.y, r.anchor_max.y, r.pivot.y)};
    return {(a.x - parent_pivot.x) * parent_size.x, (a.y - parent_pivot.y) * parent_size.y};
}

Frame child_frame(const Frame& parent, const RectTransform& r) {
    // The offset is in the parent's units, so only the parent's scale applies to it. The object's
    // own scale works around its pivot and does not move that point.
    Vec2 local = anchor_reference(r, parent.size, parent.pivot) + r.anchored_position;
    return {parent.pivot_pos + local * parent.scale, parent.scale * r.scale,
            resolved_size(r, parent.size), r.pivot};
}

Frame frame_of(const Object* o) {
    if (!o)
        return root_frame();
    return child_frame(frame_of(o->parent()), o->rect());
}

Vec2 parent_size(const Object* o) {
    // size() calls back into this function for the next parent, so the walk ends at the canvas.
    return o->parent() ? o->parent()->size() : Vec2{kCanvasWidth, kCanvasHeight};
}
Vec2 parent_pivot(const Object* o) {
    return o->parent() ? o->parent()->rect().pivot : Vec2{0.5f, 0.5f};
}

}  // namespace

Vec2 Object::size() const {
    return resolved_size(rect_, parent_size(this));
}

void Object::set_size(Vec2 s) {
    Vec2 ps = parent_size(this);
    // The inverse of resolved_size: for a width of 780 under a parent of 800 with anchors 0 and 1,
    // size_delta becomes -20.
    rect_.size_delta = {s.x - (rect_.anchor_max.x - rect_.anchor_min.x) * ps.x,
                        s.y - (rect_.anchor_max.y - rect_.anchor_min.y) * ps.y};
}

Vec2 Object::local_position() const {
    return anchor_reference(rect_, parent_size(this), parent_pivot(this)) + rect_.anchored_position;
}

void Object::set_local_position(Vec2 p) {
    // Subtracts the same reference point that local_position adds, so the two undo each other, up
    // to float rounding.
    rect_.anchored_position = p - anchor_reference(rect_, parent_size(this), parent_pivot(this));
}

Rect Object::canvas_rect() const {
    Frame f = frame_of(this);
    float w = f.size.x * f.scale, h = f.size.y * f.scale;
    float left = f.pivot_pos.x - f.pivot.x * w;
    float top_up = f.pivot_pos.y + (1 - f.pivot.y) * h;  // the top edge, y up
    // Flips y: with the pivot at 300, a height of 100 and pivot 0.5, the top edge is at 350 from
    // the bottom, so y is kCanvasHeight - 350.
    return {left, kCanvasHeight - top_up, w, h};
}

}  // namespace engine
