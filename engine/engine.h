// The engine: the object pools, the frame loop in its documented order, scenes and services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/screen.h"

namespace engine {

class Tweens;
class Input;

// Draws the object tree at the end of a frame (step 7). Headless runs have none.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void render(Engine& engine) = 0;
};

using SceneBuilder = std::function<void(Engine&)>;

// Registers a scene builder by name ("MenuScene"). Registration is global, so game files can
// register their scenes from static initialisers: `static engine::SceneRegistrar r("X", build);`.
void register_scene(std::string name, SceneBuilder builder);
bool scene_registered(std::string_view name);
std::vector<std::string> registered_scenes();
struct SceneRegistrar {
    SceneRegistrar(std::string name, SceneBuilder builder) {
        register_scene(std::move(name), std::move(builder));
    }
};

// One engine instance runs the game. Constructing one makes it the current engine (the one that
// weak handles and the free functions use) until it is destroyed.
//
// The order of one frame (run_frame):
//  1. input events delivered (pointer down/drag/up/wheel);
//  2. network servicers (add_servicer), whose completions run now;
//  3. on_start of behaviours not yet started, then on_update of every active behaviour, in
//     creation order;
//  4. routines and delayed calls whose wait has ended, then tween steps and completions;
//  5. on_late_update of every active behaviour, then the after-update callbacks;
//  6. objects and behaviours marked for destruction are destroyed; a requested scene loads;
//  7. render (nothing when there is no renderer).
// Things added during a step first take part in that step on the next frame.
class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* current_or_null();

    // Objects. A new object is a root when parent is nullptr; it starts active.
    Object* create(std::string name, Object* parent = nullptr);
    // Calls the builder inside a build scope and gives back the subtree's root.
    Object* instantiate(const Template& t, Object* parent = nullptr);
    Object* get(SlotId id) const;
    Behaviour* get_behaviour(SlotId id) const;
    const std::vector<Object*>& roots() const { return roots_; }
    std::size_t object_count() const { return live_objects_; }

    // The driver's paths: names from the root joined by "/", "#2", "#3" after the second, third
    // sibling of the same name.
    Object* find(std::string_view path) const;
    std::string path_of(const Object* o) const;

    // Every behaviour of type T in the whole tree, in tree order (inactive ones included unless
    // asked otherwise).
    template <class T>
    std::vector<T*> find_all(bool include_inactive = true) const {
        std::vector<T*> out;
        for (Object* r : roots_)
            r->get_all_in_children<T>(out, include_inactive);
        return out;
    }

    // While a build scope is open, on_create/on_enable of new behaviours wait until the outermost
    // scope closes (so builders can set fields first).
    void begin_build();
    void end_build();

    // The frame loop.
    void run_frame(double dt);
    double time() const { return time_; }
    double delta_time() const { return delta_; }
    std::uint64_t frame_count() const { return frame_; }
    bool in_frame() const { return in_frame_; }
    // Runs an input handler from outside the frame loop (the driver's press) the way step 1 of a
    // frame runs it: a scene load it asks for waits until it has returned, so the button that
    // asked is never destroyed under its own handler. Inside a frame it just calls fn.
    void dispatch(const std::function<void()>& fn);

    using ServicerId = CallbackId;
    // Step 2 of every frame: network clients poll here (curl multi, Asio poll, chat service).
    ServicerId add_servicer(std::function<void()> fn) { return servicers_.add(std::move(fn)); }
    void remove_servicer(ServicerId id) { servicers_.remove(id); }
    // Step 5, after every on_late_update.
    CallbackId add_after_update(std::function<void()> fn) {
        return after_update_.add(std::move(fn));
    }
    void remove_after_update(CallbackId id) { after_update_.remove(id); }

    void set_renderer(Renderer* r) { renderer_ = r; }
    Renderer* renderer() const { return renderer_; }

    // Scenes: loading destroys every root not kept across scenes, then runs the builder. Called
    // inside a frame it happens at step 6 of that frame, inside dispatch() when the handler has
    // returned, otherwise at once. False if unknown.
    bool load_scene(std::string_view name);
    const std::string& scene_name() const { return scene_; }

    // The app went to the background or came back: on_pause of every active behaviour, then
    // the on_pause listeners.
    void raise_pause(bool paused);
    Multicast<bool> on_pause;

    Scheduler& scheduler() { return *scheduler_; }
    Tweens& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    Screen& screen() { return screen_; }

    // Ends the frame loops after the current frame (the driver's quit, the app's own quit).
    void request_quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }

    // Target frame rate of the real-time loop (frames per second).
    int target_frame_rate() const { return target_frame_rate_; }
    void set_target_frame_rate(int fps) { target_frame_rate_ = fps > 0 ? fps : 60; }

    // Internal: used by Object and Behaviour.
    void request_activate(Behaviour* b);
    void mark_destroyed(Object* o);
    void mark_destroyed(Behaviour* b);
    void add_root(Object* o);
    void remove_root(Object* o);

  private:
    friend class Object;
    void register_behaviour(Behaviour* b);
    void activate(Behaviour* b);
    void flush_destroyed();
    void free_object(Object* o);
    void do_load_scene(const std::string& name);

    struct ObjectSlot {
        std::unique_ptr<Object> object;
        std::uint32_t generation = 1;
    };
    struct BehaviourSlot {
        Behaviour* behaviour = nullptr;
        std::uint32_t generation = 1;
    };

    Engine* previous_ = nullptr;
    std::vector<ObjectSlot> objects_;
    std::vector<std::uint32_t> free_objects_;
    std::vector<BehaviourSlot> behaviours_;
    std::vector<std::uint32_t> free_behaviours_;
    std::vector<Behaviour*> updating_;  // creation order; destroyed entries removed at step 6
    std::vector<Object*> roots_;
    std::vector<Object*> destroy_queue_;
    std::vector<Behaviour*> destroy_behaviour_queue_;
    std::vector<SlotId> pending_activation_;
    std::size_t live_objects_ = 0;
    int build_depth_ = 0;

    double time_ = 0;
    double delta_ = 0;
    std::uint64_t frame_ = 0;
    bool in_frame_ = false;
    std::string scene_;
    std::string pending_scene_;

    Multicast<> servicers_;
    Multicast<> after_update_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Input> input_;
    Screen screen_;
    int target_frame_rate_ = 60;
    bool quit_ = false;
};

}  // namespace engine
