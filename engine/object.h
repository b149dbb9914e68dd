// The object tree: named objects with rectangle transforms, their behaviours and weak handles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/slot.h"

namespace engine {

class Engine;
class Object;
class Behaviour;
struct PointerEvent;

// The rectangle transform of an object, in the units of its parent (y grows upwards, as on the
// reference canvas). The anchors are fractions of the parent's rectangle; the anchored position
// is the offset of the pivot from the anchor reference point; the size is the anchors' span plus
// size_delta. scale is uniform and applies to the whole subtree, around the pivot.
struct RectTransform {
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 anchored_position{};
    Vec2 size_delta{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    float scale = 1;
};

// A weak handle to an object: get() gives nullptr once the object is destroyed.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(const Object* o);  // NOLINT: a handle is made from a pointer wherever one is kept
    Object* get() const;
    Object* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    SlotId id() const { return id_; }
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;

  private:
    SlotId id_;
};

// The behaviour with this id in the current engine, or nullptr (what Ref<T>::get uses).
Behaviour* find_behaviour(SlotId id);

// A weak handle to a behaviour of type T: get() gives nullptr once it (or its object) is gone.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(const T* b);  // NOLINT: as ObjectRef
    T* get() const;
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    SlotId id() const { return id_; }

  private:
    SlotId id_;
};

// The base of everything that lives on an object. The hooks run on the main thread:
// on_create     once, when the object is first active in the hierarchy (at once, or when a
//               builder that is making the object returns);
// on_enable     after on_create and whenever the behaviour becomes active and enabled again;
// on_start      once, before the first on_update (step 3 of the frame after it was enabled);
// on_update     every frame while active and enabled (step 3, in creation order);
// on_late_update every frame after routines and tweens (step 5);
// on_disable    when it stops being active and enabled;
// on_destroy    when it is destroyed (at the end of the frame), if on_create ran.
class Behaviour {
  public:
    Behaviour() = default;
    virtual ~Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    Object& object() const { return *object_; }
    Engine& engine() const;
    SlotId id() const { return id_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on);
    bool is_active_and_enabled() const;
    bool is_destroyed() const { return destroyed_; }

    // Starts a routine owned by this behaviour; it runs at once up to its first co_await. A
    // routine cannot start while the object is inactive (it logs an error and gives a dead ref).
    RoutineRef start_routine(Routine r);
    // The engine's delayed call: runs action once after `seconds` of game time, on a later frame
    // even for 0 or less; dropped if this object is destroyed or deactivated first, or its
    // routines are stopped.
    RoutineRef call_after(double seconds, std::function<void()> action);
    bool is_running(RoutineRef r) const;
    void stop_routine(RoutineRef r);
    // Stops every routine and pending delayed call of this behaviour (running tweens go on).
    void stop_all_routines();

    // Marks this behaviour for destruction at the end of the frame.
    void destroy();

    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    virtual void on_update() {}
    virtual void on_late_update() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}
    // The application went to the background (true) or came back (false).
    virtual void on_pause(bool /*paused*/) {}

    // Pointer hooks (input delivery, step 1). An element that answers true to handles_drag takes
    // drags; otherwise a drag goes up to the nearest ancestor that does and cancels the press.
    virtual bool handles_click() const { return false; }
    virtual bool handles_drag() const { return false; }
    virtual bool handles_scroll() const { return false; }
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    virtual void on_pointer_click(const PointerEvent&) {}
    virtual void on_begin_drag(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_end_drag(const PointerEvent&) {}
    // A drag handler also hears every touch that lands under it, drag or not: the pointer going
    // down, and its coming up when the touch never became a drag (it moved less than the drag
    // threshold). A list stops coasting at a touch, and a short nudge still moves it.
    virtual void on_touch_down(const PointerEvent&) {}
    virtual void on_touch_up(const PointerEvent&) {}
    virtual void on_scroll(const PointerEvent&) {}

  protected:
    // Pure data elements (images, texts, buttons ...) clear this in their constructor: the frame
    // loop then never visits them for on_start, on_update, on_late_update or on_pause, which
    // keeps frames of large trees cheap. A class derived from one that needs those hooks sets it
    // back to true in its own constructor.
    bool frame_hooks_ = true;

  private:
    friend class Engine;
    friend class Object;
    friend class Scheduler;
    Object* object_ = nullptr;
    SlotId id_;
    bool enabled_ = true;
    bool created_ = false;       // on_create ran
    bool enable_fired_ = false;  // on_enable ran and on_disable has not yet
    bool started_ = false;
    bool destroyed_ = false;
    std::vector<RoutineRef> routines_;
};

// Something that makes a fresh subtree under a parent and gives back its root: the engine's
// templates. Instantiating calls the builder inside a build scope, so every behaviour of the new
// subtree gets on_create only after the builder has set all fields.
using Template = std::function<Object*(Object* parent)>;

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    Engine& engine() const { return *engine_; }
    SlotId id() const { return id_; }

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }

    // The object's own flag; active_in_hierarchy also needs every parent active.
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Deactivating stops the routines and delayed calls of every behaviour in the subtree.
    void set_active(bool on);

    Object* parent() const { return parent_; }
    // Moves the object under a new parent (nullptr: a root), as the last child.
    void set_parent(Object* parent);
    const std::vector<Object*>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    Object* child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    int sibling_index() const;
    void set_sibling_index(int i);
    void set_as_last_sibling();
    void set_as_first_sibling();
    // A descendant by names joined with "/" (the first match at each level), or nullptr.
    Object* find(std::string_view path) const;

    RectTransform& rect() { return rect_; }
    const RectTransform& rect() const { return rect_; }
    Vec2 anchored_position() const { return rect_.anchored_position; }
    void set_anchored_position(Vec2 p) { rect_.anchored_position = p; }
    Vec2 size() const;      // the resolved width and height in the parent's units
    void set_size(Vec2 s);  // sets size_delta so that the resolved size is s
    float scale() const { return rect_.scale; }
    void set_scale(float s) { rect_.scale = s; }
    // The pivot's position relative to the parent's pivot (the anchors taken into account).
    Vec2 local_position() const;
    void set_local_position(Vec2 p);
    // The object's rectangle on the canvas (y down, canvas units), scales of the parents applied.
    Rect canvas_rect() const;

    template <class T, class... Args>
    T* add(Args&&... args) {
        static_assert(std::is_base_of_v<Behaviour, T>, "add<T>: T must derive from Behaviour");
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = b.get();
        attach(std::move(b));
        return raw;
    }
    // Adds T, lets init set its fields, then runs its hooks.
    template <class T, class Init>
    T* add_with(Init&& init) {
        static_assert(std::is_base_of_v<Behaviour, T>, "add_with<T>: T must derive from Behaviour");
        auto b = std::make_unique<T>();
        T* raw = b.get();
        init(*raw);
        attach(std::move(b));
        return raw;
    }
    template <class T>
    T* get() const {
        for (auto& b : behaviours_) {
            if (b->destroyed_)
                continue;
            if constexpr (std::is_final_v<T>) {
                // A final class is its own only kind: its type compares at once, where a cast
                // walks the class tree comparing names (the renderer asks each object for
                // several kinds every frame).
                // Through a reference: clang warns of typeid over the smart pointer's operator*.
                const Behaviour& held = *b;
                const std::type_info& kind = typeid(held);
                if (&kind == &typeid(T) || kind == typeid(T))
                    return static_cast<T*>(b.get());
            } else if (auto* t = dynamic_cast<T*>(b.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    T* get_in_children(bool include_inactive = false) const;
    template <class T>
    void get_all_in_children(std::vector<T*>& out, bool include_inactive = true) const;
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }

    // Marks the object and its subtree for destruction at the end of the frame; from now on it
    // is skipped by every traversal and its routines are stopped.
    void destroy();
    bool is_destroyed() const { return destroyed_; }

    // Keeps the object (its root, that is) alive across scene loads.
    void keep_across_scenes();
    bool kept_across_scenes() const { return keep_; }

    void stop_all_routines();

  private:
    friend class Engine;
    Object(Engine& e, SlotId id, std::string name) : engine_(&e), id_(id), name_(std::move(name)) {}
    void attach(std::unique_ptr<Behaviour> b);
    void refresh_active(bool parent_active);

    Engine* engine_;
    SlotId id_;
    std::string name_;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    RectTransform rect_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroyed_ = false;
    bool keep_ = false;
};

template <class T>
T* Object::get_in_children(bool include_inactive) const {
    if (destroyed_ || (!include_inactive && !active_in_hierarchy_))
        return nullptr;
    if (auto* t = get<T>())
        return t;
    for (Object* c : children_)
        if (auto* t = c->get_in_children<T>(include_inactive))
            return t;
    return nullptr;
}

template <class T>
void Object::get_all_in_children(std::vector<T*>& out, bool include_inactive) const {
    if (destroyed_ || (!include_inactive && !active_in_hierarchy_))
        return;
    for (auto& b : behaviours_)
        if (!b->destroyed_)
            if (auto* t = dynamic_cast<T*>(b.get()))
                out.push_back(t);
    for (Object* c : children_)
        c->get_all_in_children<T>(out, include_inactive);
}

template <class T>
Ref<T>::Ref(const T* b) : id_(b ? b->id() : SlotId{}) {}

template <class T>
T* Ref<T>::get() const {
    return id_.valid() ? static_cast<T*>(find_behaviour(id_)) : nullptr;
}

}  // namespace engine
