// The engine: object and behaviour pools, activation, destruction, scenes and the frame loop.
#include "engine/engine.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/tween.h"

namespace engine {
namespace {

// Runs the object tree: pools own the objects, and frames, scene loads and destruction all work on
// the same lists. Objects and behaviours sit in slots addressed by index and generation, so a
// stale id finds nothing once its slot has been freed. New behaviours pass through
// request_activate, which either activates them or holds them until the outermost build scope
// closes. Destruction has two phases: mark_destroyed flags and queues, and flush_destroyed later
// runs the hooks and frees the memory. run_frame does that flush after its update passes, so raw
// pointers used by running hooks stay valid until then.
Engine* g_current = nullptr;

std::map<std::string, SceneBuilder, std::less<>>& scene_table() {
    // Built on first use, so a static initialiser in another source file can register a scene
    // whatever the initialisation order. std::less<> lets a string_view be looked up without
    // making a string.
    static std::map<std::string, SceneBuilder, std::less<>> table;
    return table;
}

// Splits "Name#3" into "Name" and 3; a name without a valid suffix is the first of its name.
std::pair<std::string_view, int> split_ordinal(std::string_view part) {
    auto hash = part.rfind('#');
    if (hash == std::string_view::npos || hash + 1 >= part.size())
        return {part, 1};
    int n = 0;
    auto [p, ec] = std::from_chars(part.data() + hash + 1, part.data() + part.size(), n);
    // The digits must reach the end and be at least 1: "Row#3" gives "Row" and 3, while "Row#0"
    // and "Row#3x" stay whole names with ordinal 1.
    if (ec != std::errc() || p != part.data() + part.size() || n < 1)
        return {part, 1};
    return {part.substr(0, hash), n};
}

Object* nth_named(const std::vector<Object*>& list, std::string_view name, int n) {
    for (Object* o : list) {
        // Destroyed siblings that still await the flush are not counted, which keeps the ordinals
        // in step with path_of.
        if (o->is_destroyed() || o->name() != name)
            continue;
        if (--n == 0)
            return o;
    }
    return nullptr;
}

}  // namespace

void register_scene(std::string name, SceneBuilder builder) {
    scene_table()[std::move(name)] = std::move(builder);
}

bool scene_registered(std::string_view name) {
    return scene_table().contains(name);
}

std::vector<std::string> registered_scenes() {
    std::vector<std::string> out;
    for (auto& [name, _] : scene_table())
        out.push_back(name);
    return out;
}

// The engine that was current is remembered and put back by the destructor, so nested engines must
// be destroyed in reverse order of construction.
Engine::Engine()
    : previous_(g_current),
      scheduler_(std::make_unique<Scheduler>(*this)),
      tweens_(std::make_unique<Tweens>(*this)),
      input_(std::make_unique<Input>(*this)) {
    g_current = this;
}

Engine::~Engine() {
    // Destroy everything with its hooks while the services still exist.
    for (Object* r : std::vector<Object*>(roots_))
        mark_destroyed(r);
    // The flush repeats until both queues are empty, so whatever the hooks mark for destruction
    // goes too, before tweens and routines are stopped.
    flush_destroyed();
    tweens_->clear();
    scheduler_->stop_all();
    g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) {
        log_error("engine: no engine exists; construct an engine::Engine before using objects");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::current_or_null() {
    return g_current;
}

Object* Engine::create(std::string name, Object* parent) {
    std::uint32_t index;
    if (!free_objects_.empty()) {
        index = free_objects_.back();
        free_objects_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(objects_.size());
        objects_.push_back({});
    }
    // Taken only after the push_back above, which may move the slots. A reused slot keeps the
    // generation that free_object raised.
    ObjectSlot& slot = objects_[index];
    slot.object.reset(new Object(*this, SlotId{index, slot.generation}, std::move(name)));
    Object* o = slot.object.get();
    ++live_objects_;
    // A parent already marked for destruction is ignored and the new object becomes a root;
    // otherwise it would be freed along with that parent.
    if (parent && !parent->is_destroyed()) {
        o->parent_ = parent;
        parent->children_.push_back(o);
        o->active_in_hierarchy_ = parent->active_in_hierarchy_;
    } else {
        roots_.push_back(o);
    }
    return o;
}

Object* Engine::instantiate(const Template& t, Object* parent) {
    if (!t) {
        log_error("instantiate: the template is empty; give it a builder function");
        return nullptr;
    }
    begin_build();
    Object* root = t(parent);
    end_build();
    return root;
}

// Both the index and the generation must match. After slot 5 of generation 1 is freed it holds
// generation 2, so id {5, 1} gives nullptr even when a new object lives there.
Object* Engine::get(SlotId id) const {
    if (id.index >= objects_.size())
        return nullptr;
    const ObjectSlot& s = objects_[id.index];
    return s.generation == id.generation ? s.object.get() : nullptr;
}

Behaviour* Engine::get_behaviour(SlotId id) const {
    if (id.index >= behaviours_.size())
        return nullptr;
    const BehaviourSlot& s = behaviours_[id.index];
    return s.generation == id.generation ? s.behaviour : nullptr;
}

// Goes down one level per path part. "Menu/Row#2" looks for the first live "Menu" among the roots,
// then for the second live "Row" among its children. An empty path gives nullptr.
Object* Engine::find(std::string_view path) const {
    const std::vector<Object*>* level = &roots_;
    Object* cur = nullptr;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto [name, n] = split_ordinal(path.substr(0, slash));
        cur = nth_named(*level, name, n);
        if (!cur)
            return nullptr;
        level = &cur->children();
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return cur;
}

std::string Engine::path_of(const Object* o) const {
    std::vector<const Object*> chain;
    for (; o; o = o->parent())
        chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Object* x = *it;
        const auto& sib = x->parent() ? x->parent()->children() : roots_;
        int ordinal = 0;
        for (Object* s : sib) {
            if (s->is_destroyed() || s->name() != x->name())
                continue;
            ++ordinal;
            if (s == x)
                break;
        }
        if (!out.empty())
            out += '/';
        out += x->name();
        // The first of its name gets no suffix, since split_ordinal reads a bare name as ordinal
        // 1.
        if (ordinal > 1)
            out += '#' + std::to_string(ordinal);
    }
    return out;
}

void Engine::begin_build() {
    ++build_depth_;
}

void Engine::end_build() {
    if (--build_depth_ > 0)
        return;
    // Take the list first: a hook may build more (a nested scope activates its own at its end).
    while (!pending_activation_.empty()) {
        // Hooks can append to pending_activation_ while this batch runs, so the loop works on its
        // own list. The entries are ids, not pointers: one whose behaviour has been freed
        // meanwhile is skipped.
        std::vector<SlotId> batch;
        batch.swap(pending_activation_);
        for (SlotId id : batch)
            if (Behaviour* b = get_behaviour(id))
                activate(b);
    }
}

void Engine::register_behaviour(Behaviour* b) {
    std::uint32_t index;
    if (!free_behaviours_.empty()) {
        index = free_behaviours_.back();
        free_behaviours_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(behaviours_.size());
        behaviours_.push_back({});
    }
    behaviours_[index].behaviour = b;
    b->id_ = SlotId{index, behaviours_[index].generation};
    // This is the only place that fills updating_, so registration order is the order of the
    // start, update, late-update and pause hooks.
    if (b->frame_hooks_)
        updating_.push_back(b);
}

void Engine::request_activate(Behaviour* b) {
    if (!b->id_.valid())
        register_behaviour(b);
    // The behaviour keeps its id but nothing is queued for an inactive object, so another request
    // is needed once the object becomes active.
    if (b->destroyed_ || !b->object_->active_in_hierarchy() || b->object_->is_destroyed())
        return;
    if (build_depth_ > 0) {
        pending_activation_.push_back(b->id_);
        return;
    }
    activate(b);
}

void Engine::activate(Behaviour* b) {
    if (b->destroyed_ || !b->object_->active_in_hierarchy())
        return;
    if (!b->created_) {
        // Set before the hook, so a nested activation from inside on_create cannot run it twice.
        // The test for enabling comes afterwards because on_create may disable or destroy the
        // behaviour.
        b->created_ = true;
        b->on_create();
    }
    if (b->is_active_and_enabled() && !b->enable_fired_) {
        b->enable_fired_ = true;
        b->on_enable();
    }
}

void Engine::mark_destroyed(Object* o) {
    if (o->destroyed_)
        return;
    // Read before marking. If the parent is already going, flushing the parent takes this object
    // along and it needs no queue entry of its own.
    bool covered = o->parent_ && o->parent_->destroyed_;
    // Mark the whole subtree first, so the routines' cleanup below sees it as gone.
    std::vector<Object*> stack{o};
    std::vector<Object*> marked;
    while (!stack.empty()) {
        Object* x = stack.back();
        stack.pop_back();
        if (x->destroyed_)
            continue;
        x->destroyed_ = true;
        marked.push_back(x);
        for (Object* c : x->children_)
            stack.push_back(c);
    }
    // Index loops: the routines' cleanup may add behaviours.
    for (Object* x : marked)
        for (std::size_t i = 0; i < x->behaviours_.size(); ++i)
            x->behaviours_[i]->stop_all_routines();
    if (!covered)
        destroy_queue_.push_back(o);
}

void Engine::mark_destroyed(Behaviour* b) {
    if (b->destroyed_)
        return;
    // Flagged before the routines stop, so a second call made from their cleanup returns early and
    // the behaviour is queued once.
    b->destroyed_ = true;
    b->stop_all_routines();
    destroy_behaviour_queue_.push_back(b);
}

void Engine::add_root(Object* o) {
    roots_.push_back(o);
}

void Engine::remove_root(Object* o) {
    auto it = std::find(roots_.begin(), roots_.end(), o);
    if (it != roots_.end())
        roots_.erase(it);
}

void Engine::flush_destroyed() {
    std::vector<Object*> objects;
    std::vector<Behaviour*> lone;
    // Hooks may mark more objects or behaviours. These land in the emptied member queues and are
    // handled in the next round.
    while (!destroy_queue_.empty() || !destroy_behaviour_queue_.empty()) {
        objects.clear();
        lone.clear();
        objects.swap(destroy_queue_);
        lone.swap(destroy_behaviour_queue_);
        // An object under another queued object goes with its ancestor.
        std::erase_if(objects, [](Object* o) { return o->parent_ && o->parent_->destroyed_; });
        // A lone behaviour on a queued object goes with the object.
        std::erase_if(lone, [](Behaviour* b) { return b->object_->destroyed_; });

        // Each flag is cleared before its hook, so each hook fires once, with on_disable ahead of
        // on_destroy. A behaviour that was never activated gets neither.
        auto hooks = [](Behaviour* b) {
            if (b->enable_fired_) {
                b->enable_fired_ = false;
                b->on_disable();
            }
            if (b->created_) {
                b->created_ = false;
                b->on_destroy();
            }
        };
        for (Behaviour* b : lone)
            hooks(b);
        for (Object* o : objects) {
            std::vector<Object*> stack{o};
            while (!stack.empty()) {
                Object* x = stack.back();
                stack.pop_back();
                // An index loop, since a hook may add behaviours to this object and so move the
                // vector. No memory is freed until all hooks of the round have run, so they can
                // still reach the other doomed objects.
                for (std::size_t i = 0; i < x->behaviours_.size(); ++i) {
                    x->behaviours_[i]->destroyed_ = true;
                    hooks(x->behaviours_[i].get());
                }
                for (Object* c : x->children_)
                    stack.push_back(c);
            }
        }

        // Must come before the freeing below, or updating_ would keep pointers to dead behaviours.
        std::erase_if(updating_, [](Behaviour* b) { return b->destroyed_; });
        for (Behaviour* b : lone) {
            auto& list = b->object_->behaviours_;
            // The slot is vacated while b is still alive, because erasing it from the object's
            // list below ends its life and its id_ is needed here.
            behaviours_[b->id_.index].behaviour = nullptr;
            ++behaviours_[b->id_.index].generation;
            free_behaviours_.push_back(b->id_.index);
            list.erase(std::find_if(list.begin(), list.end(),
                                    [b](const auto& p) { return p.get() == b; }));
        }
        for (Object* o : objects) {
            // Only the top of a doomed subtree is unlinked from its siblings; free_object takes
            // the descendants.
            if (o->parent_) {
                auto& sib = o->parent_->children_;
                sib.erase(std::find(sib.begin(), sib.end(), o));
            } else {
                remove_root(o);
            }
            free_object(o);
        }
    }
}

void Engine::free_object(Object* o) {
    // Children go first, because resetting the slot below destroys o together with its child list.
    for (Object* c : o->children_)
        free_object(c);
    for (auto& b : o->behaviours_) {
        if (!b->id_.valid())
            continue;
        behaviours_[b->id_.index].behaviour = nullptr;
        ++behaviours_[b->id_.index].generation;
        free_behaviours_.push_back(b->id_.index);
    }
    std::uint32_t index = o->id_.index;
    ++objects_[index].generation;
    objects_[index].object.reset();
    free_objects_.push_back(index);
    --live_objects_;
}

bool Engine::load_scene(std::string_view name) {
    if (!scene_registered(name)) {
        log_error("load_scene: no scene named \"" + std::string(name) +
                  "\" is registered; register it with engine::register_scene");
        return false;
    }
    if (in_frame_) {
        // Only the name is kept, so with several requests in one frame the last one wins.
        pending_scene_ = std::string(name);
    } else {
        do_load_scene(std::string(name));
    }
    return true;
}

void Engine::dispatch(const std::function<void()>& fn) {
    if (in_frame_) {
        fn();
        return;
    }
    in_frame_ = true;
    fn();
    // Cleared before the load, so a load_scene called by the new scene's builder runs at once
    // instead of waiting.
    in_frame_ = false;
    if (!pending_scene_.empty()) {
        std::string name = std::move(pending_scene_);
        pending_scene_.clear();
        do_load_scene(name);
    }
}

void Engine::do_load_scene(const std::string& name) {
    for (Object* r : std::vector<Object*>(roots_))
        if (!r->keep_)
            mark_destroyed(r);
    // Flushed before scene_ changes, so the old scene's destroy hooks still see the old name and
    // the builder starts with the old roots gone.
    flush_destroyed();
    scene_ = name;
    auto it = scene_table().find(name);
    if (it == scene_table().end())
        return;
    SceneBuilder builder = it->second;  // the builder may register scenes
    begin_build();
    builder(*this);
    end_build();
}

void Engine::raise_pause(bool paused) {
    // The size is fixed first, so behaviours added by an on_pause hook are not called in this
    // round.
    const std::size_t n = updating_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (updating_[i]->is_active_and_enabled())
            updating_[i]->on_pause(paused);
    on_pause.invoke(paused);
}

void Engine::run_frame(double dt) {
    in_frame_ = true;
    ++frame_;
    delta_ = dt;
    // Advanced before any hook runs: with time_ at 2.0 and dt 0.5, the whole frame sees 2.5.
    time_ += dt;

    input_->deliver();
    servicers_.invoke();

    // Index loops with the size taken first: behaviours added now take part from the next frame,
    // and the vector may grow (never shrink) while hooks run.
    std::size_t n = updating_.size();
    // A separate pass, so all the on_start calls due in this frame come before its first
    // on_update. A disabled behaviour is passed over and starts in a later frame.
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updating_[i];
        if (!b->started_ && b->is_active_and_enabled()) {
            b->started_ = true;
            b->on_start();
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updating_[i];
        if (b->started_ && b->is_active_and_enabled())
            b->on_update();
    }

    scheduler_->run_due(time_, frame_);
    tweens_->step(dt);

    // The size is read again because hooks may have added behaviours, but the started_ test keeps
    // those out until they have had on_start.
    n = updating_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updating_[i];
        if (b->started_ && b->is_active_and_enabled())
            b->on_late_update();
    }
    after_update_.invoke();

    flush_destroyed();
    if (!pending_scene_.empty()) {
        std::string name = std::move(pending_scene_);
        // Cleared before loading. in_frame_ is still true here, so a scene requested by the
        // builder is stored and loads at the end of the next frame.
        pending_scene_.clear();
        do_load_scene(name);
    }
    in_frame_ = false;

    // Comes after the flush and the scene load, so a newly loaded scene is drawn in this same
    // frame.
    if (renderer_)
        renderer_->render(*this);
}

}  // namespace engine
