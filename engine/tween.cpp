// The tween runner: timelines of property tweeners, loops, kills and completions.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

namespace engine {

// Runs timelines of property changes and callbacks, held in pooled slots that are addressed by
// generational ids. The tween functions fill a slot and queue it, Tween handles adjust it by id,
// and step() moves its clock, writes the eased values, fires callbacks and ends it. Ending only
// marks a tween finished; step() frees the slot in its closing pass, while clear() frees at once.
// Callbacks and completions may call back into the runner, so code that continues after one looks
// the tween up again by id.
float apply_ease(Ease e, float t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    constexpr float pi = std::numbers::pi_v<float>;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The two halves meet at 0.5: t = 0.25 gives 0.125, t = 0.5 gives 0.5 and t = 0.75
            // gives 0.875.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1) / 2;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            // Overshoots before settling: t = 0.5 gives u = -0.5 and a result of about 1.088, so
            // driven values pass their target for a while.
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

namespace {

Graphic* graphic_of(Object& o) {
    return o.get<Graphic>();
}

// Reads a property into v (up to four floats); false if the object lacks what it drives.
bool read_property(Object& o, TweenProperty p, float* v) {
    switch (p) {
        case TweenProperty::AnchoredPosition:
            v[0] = o.rect().anchored_position.x;
            v[1] = o.rect().anchored_position.y;
            return true;
        case TweenProperty::AnchoredX:
            v[0] = o.rect().anchored_position.x;
            return true;
        case TweenProperty::AnchoredY:
            v[0] = o.rect().anchored_position.y;
            return true;
        case TweenProperty::LocalPosition: {
            Vec2 l = o.local_position();
            v[0] = l.x;
            v[1] = l.y;
            return true;
        }
        case TweenProperty::Scale:
            v[0] = o.rect().scale;
            return true;
        case TweenProperty::Color:
            if (Graphic* g = graphic_of(o)) {
                v[0] = g->color.r, v[1] = g->color.g, v[2] = g->color.b, v[3] = g->color.a;
                return true;
            }
            return false;
        case TweenProperty::Opacity:
            // The group wins over the graphic's alpha, in the same order as in write_property, so
            // the start value comes from the field that will be written.
            if (auto* group = o.get<OpacityGroup>()) {
                v[0] = group->alpha;
                return true;
            }
            if (Graphic* g = graphic_of(o)) {
                v[0] = g->color.a;
                return true;
            }
            return false;
    }
    return false;
}

// A missing graphic or group is skipped silently, because read_property has already reported it
// when the start value was taken. The single-axis cases leave the other axis alone, so an x and a
// y tween can share an object.
void write_property(Object& o, TweenProperty p, const float* v) {
    switch (p) {
        case TweenProperty::AnchoredPosition:
            o.rect().anchored_position = {v[0], v[1]};
            break;
        case TweenProperty::AnchoredX:
            o.rect().anchored_position.x = v[0];
            break;
        case TweenProperty::AnchoredY:
            o.rect().anchored_position.y = v[0];
            break;
        case TweenProperty::LocalPosition:
            o.set_local_position({v[0], v[1]});
            break;
        case TweenProperty::Scale:
            o.rect().scale = v[0];
            break;
        case TweenProperty::Color:
            if (Graphic* g = graphic_of(o))
                g->color = {v[0], v[1], v[2], v[3]};
            break;
        case TweenProperty::Opacity:
            if (auto* group = o.get<OpacityGroup>())
                group->alpha = v[0];
            else if (Graphic* g = graphic_of(o))
                g->color.a = v[0];
            break;
    }
}

// Must agree with the number of floats read_property and write_property use for each property.
// add_property copies this many from its caller's array.
int components(TweenProperty p) {
    switch (p) {
        case TweenProperty::AnchoredPosition:
        case TweenProperty::LocalPosition:
            return 2;
        case TweenProperty::Color:
            return 4;
        default:
            return 1;
    }
}

Tweens& runner() {
    // A Tween holds only a slot id, so its calls reach the runner of whichever engine is current
    // at that moment.
    return Engine::current().tweens();
}

}  // namespace

// ---- Tweens ----

Tweens::Data* Tweens::data(SlotId id) {
    // An id matches only while its slot is in use with the same generation: once slot 3 of
    // generation 1 is freed, the id {3, 1} gives null even after reuse. The pointer survives
    // growth of the pool, but not the freeing of the tween.
    if (!id.valid() || id.index >= pool_.size())
        return nullptr;
    Data& d = *pool_[id.index];
    return d.used && d.generation == id.generation ? &d : nullptr;
}

SlotId Tweens::create() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(pool_.size());
        pool_.push_back(std::make_unique<Data>());
    }
    Data& d = *pool_[index];
    std::uint32_t gen = d.generation;
    std::vector<Tweener> keep = std::move(d.tweeners);  // reuse the capacity
    keep.clear();
    d = Data{};
    // The generation must outlast the reset; starting again at 1 would let old ids match the new
    // tween.
    d.generation = gen;
    d.tweeners = std::move(keep);
    d.used = true;
    d.order = ++order_;
    SlotId id{index, gen};
    running_.push_back(id);
    return id;
}

SlotId Tweens::add_property(Object* o, TweenProperty p, const float* to, float duration) {
    SlotId id = create();
    Data& d = *pool_[id.index];
    Tweener tw;
    tw.kind = Tweener::Kind::Property;
    tw.property = p;
    // Without an object the target id stays empty, yet the caller still gets a handle it can chain
    // on.
    tw.target = o ? o->id() : SlotId{};
    std::copy(to, to + components(p), tw.to);
    // Zero or negative durations become 0, which makes the first evaluation jump straight to the
    // end value.
    tw.duration = duration > 0 ? duration : 0;
    tw.ease = default_ease_;
    d.total = tw.duration;
    d.tweeners.push_back(std::move(tw));
    if (!o)
        log_error("tween: no target object; the tween ends at once");
    return id;
}

bool Tweens::evaluate(Data& d, double t, bool backwards) {
    // A backwards loop reads the timeline mirrored: with a total of 2, t = 0.5 shows the state at
    // 1.5.
    double et = backwards ? d.total - t : t;
    for (Tweener& tw : d.tweeners) {
        if (tw.kind != Tweener::Kind::Property)
            continue;
        // Steps still ahead are left alone, so their start values are not captured yet. A second
        // step on the same property therefore begins where the first one left it. The small
        // tolerance absorbs rounding between float starts and the double clock.
        if (tw.start > et + 1e-7)
            continue;
        // One lost target ends the whole tween, other steps of a sequence included; the callers
        // then finish it without its completion.
        Object* o = engine_.get(tw.target);
        if (!o || o->is_destroyed())
            return false;
        // Captured once for the life of the tween, so later loops replay from the same start
        // value.
        if (!tw.captured) {
            if (!read_property(*o, tw.property, tw.from)) {
                log_error("tween: \"" + o->name() +
                          "\" has no image, text or opacity group for a colour or opacity tween");
                return false;
            }
            tw.captured = true;
        }
        // Progress within this step: start 0.5, duration 0.25 and time 0.625 give 0.5.
        float local = tw.duration > 0 ? static_cast<float>((et - tw.start) / tw.duration) : 1;
        float v[4];
        int n = components(tw.property);
        if (local >= 1) {
            // The target is copied rather than interpolated, so the end value is exact. Steps
            // already over are rewritten on each pass, and in list order a later step on the same
            // property wins.
            std::copy(tw.to, tw.to + n, v);
        } else {
            float k = apply_ease(tw.ease, std::max(local, 0.0f));
            for (int i = 0; i < n; ++i)
                v[i] = lerp(tw.from[i], tw.to[i], k);
        }
        write_property(*o, tw.property, v);
    }
    return true;
}

// Runs the callbacks whose time lies in (from, to]; false if the tween ended meanwhile.
bool Tweens::fire_callbacks(SlotId id, double from, double to) {
    Data* d = data(id);
    if (d && !d->has_callbacks)
        return true;
    for (std::size_t i = 0; d && i < d->tweeners.size(); ++i) {
        Tweener& tw = d->tweeners[i];
        // The lower bound is exclusive: a callback at 0.5 runs in the pass from 0.25 to 0.5 and
        // not in the next, from 0.5 to 0.75.
        if (tw.kind != Tweener::Kind::Callback || !(tw.start > from && tw.start <= to + 1e-7))
            continue;
        // Runs from a copy, since the callback may append steps to this tween, moving the vector,
        // or clear the runner.
        std::function<void()> fn = tw.callback;
        if (fn)
            fn();
        d = data(id);
        if (!d || d->finished)
            return false;
    }
    return d != nullptr;
}

void Tweens::finish(SlotId id, bool run_completion) {
    Data* d = data(id);
    if (!d || d->finished)
        return;
    // Marked before the completion runs, so a kill from inside it finds the tween already finished
    // and does nothing. The completion is moved out first, which keeps it alive if it clears the
    // runner.
    d->finished = true;
    ++ended_;
    std::function<void()> done = std::move(d->on_complete);
    d->on_complete = nullptr;
    if (run_completion && done)
        done();
}

void Tweens::complete_now(SlotId id) {
    Data* d = data(id);
    if (!d || d->finished)
        return;
    bool backwards = false;
    if (d->loop_type == LoopType::Yoyo) {
        // The end state of a yoyo depends on its last loop: 2 loops end backwards at the start
        // values, 3 end forwards at the targets. An endless one settles in the direction of its
        // current loop.
        int last = d->loops < 0 ? d->loop_index : d->loops - 1;
        backwards = (last % 2) == 1;
    }
    // In the first loop, callbacks up to the current time have already run and are left out. For a
    // tween not yet started, -1 lies before every start, so a callback at time 0 is included.
    double from = d->started && d->loop_index == 0 ? d->time : -1;
    if (!evaluate(*d, d->total, backwards)) {
        finish(id, false);
        return;
    }
    // False means a callback ended the tween itself, so there is nothing left to finish.
    if (!backwards && !fire_callbacks(id, from, d->total))
        return;
    finish(id, true);
}

void Tweens::step(double dt) {
    // The count is fixed up front, so tweens created by callbacks during this step begin with the
    // next one.
    const std::size_t n = running_.size();
    for (std::size_t i = 0; i < n; ++i) {
        SlotId id = running_[i];
        Data* d = data(id);
        if (!d || d->finished)
            continue;
        double prev;
        if (!d->started) {
            d->started = true;
            // The delay is counted as negative time, and this first step adds no dt. A delay of
            // 0.5 with steps of 0.2 gives -0.5, -0.3, -0.1, then 0.1, where the tween first acts
            // and takes its start value.
            d->time = -d->delay;
            prev = -1;
        } else {
            prev = d->time;
            d->time += dt;
        }
        if (d->time < 0)
            continue;
        // Loop ends carry their overshoot into the next loop, so endless loops keep time.
        while (true) {
            bool backwards = d->loop_type == LoopType::Yoyo && (d->loop_index % 2) == 1;
            bool loop_done = d->time >= d->total;
            // Stopping exactly at the total lets each loop write its end state before the next
            // begins. With a total of 1, a clock at 0.9 and a dt of 0.3, it evaluates at 1 and
            // then at 0.2 of the next loop.
            double t = loop_done ? d->total : d->time;
            if (!evaluate(*d, t, backwards)) {
                finish(id, false);
                break;
            }
            // Callbacks run in forward loops only.
            if (!backwards && !fire_callbacks(id, prev, t))
                break;
            d = data(id);
            if (!d || d->finished || !loop_done)
                break;
            ++d->loop_index;
            if (d->loops >= 0 && d->loop_index >= d->loops) {
                finish(id, true);
                break;
            }
            // Subtracting a zero total would never leave this loop. Counted loops pass here too,
            // so a tween of no length with 3 loops ends on its third step.
            if (d->total <= 0) {
                d->time = 0;  // an endless loop of nothing: once a frame, not for ever
                break;
            }
            d->time -= d->total;
            // Puts a callback at time 0 inside the window of the new loop.
            prev = -1;
        }
    }
    // Compact: ended tweens leave the list and their slots are freed. Most frames end none.
    if (ended_ == 0)
        return;
    ended_ = 0;
    // Slots are freed here, after the walk, and survivors are shifted down in place, which keeps
    // the creation order that decides who writes a shared property last.
    std::size_t w = 0;
    for (std::size_t r = 0; r < running_.size(); ++r) {
        Data* d = data(running_[r]);
        if (!d)
            continue;
        if (d->finished) {
            free(running_[r]);
            continue;
        }
        running_[w++] = running_[r];
    }
    running_.resize(w);
}

// The id must be live, as both callers check. Callbacks are dropped now so that what they captured
// is released before the slot is reused, while the emptied steps keep their vector's capacity.
void Tweens::free(SlotId id) {
    Data& d = *pool_[id.index];
    d.used = false;
    d.on_complete = nullptr;
    for (auto& tw : d.tweeners)
        tw.callback = nullptr;
    ++d.generation;
    free_.push_back(id.index);
}

// Ends everything without running completions, and the ids go stale immediately instead of at the
// next step.
void Tweens::clear() {
    for (SlotId id : running_)
        if (data(id))
            free(id);
    running_.clear();
    ended_ = 0;
}

int Tweens::kill(std::string_view identifier, bool complete) {
    int count = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        SlotId id = running_[i];
        Data* d = data(id);
        // Tweens absorbed into a sequence are passed over; only the sequence that took them can
        // match. Matches are marked finished and not removed, so the list does not shift under a
        // step() in progress.
        if (!d || d->finished || d->nested || d->identifier != identifier)
            continue;
        ++count;
        if (complete)
            complete_now(id);
        else
            finish(id, false);
    }
    return count;
}

int Tweens::kill_target(SlotId object, bool complete) {
    int count = 0;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        SlotId id = running_[i];
        Data* d = data(id);
        if (!d || d->finished || d->nested)
            continue;
        // One matching step is enough to end a whole sequence, including its steps on other
        // objects, and it counts once.
        bool hit = std::any_of(d->tweeners.begin(), d->tweeners.end(),
                               [&](const Tweener& tw) { return tw.target == object; });
        if (!hit)
            continue;
        ++count;
        if (complete)
            complete_now(id);
        else
            finish(id, false);
    }
    return count;
}

int Tweens::running() const {
    int n = 0;
    for (SlotId id : running_) {
        const Data& d = *pool_[id.index];
        // Repeats the test of data(), which is not const. Tweens still waiting out a delay are
        // counted.
        if (d.used && d.generation == id.generation && !d.finished)
            ++n;
    }
    return n;
}

// ---- Tween handle ----

Tween& Tween::ease(Ease e) {
    // On a sequence this sets the ease of the steps that have none of their own.
    if (auto* d = runner().data(id_))
        for (auto& tw : d->tweeners)
            if (!tw.ease_set || d->tweeners.size() == 1) {
                // Reaches only the steps present now, so a sequence's ease belongs after its
                // appends. Once set, a step of a longer sequence keeps its ease; for a tween of
                // one step the last call wins.
                tw.ease = e;
                tw.ease_set = true;
            }
    return *this;
}

Tween& Tween::on_complete(std::function<void()> fn) {
    if (auto* d = runner().data(id_))
        d->on_complete = std::move(fn);
    return *this;
}

Tween& Tween::id(std::string identifier) {
    if (auto* d = runner().data(id_))
        d->identifier = std::move(identifier);
    return *this;
}

Tween& Tween::loops(int count, LoopType type) {
    if (auto* d = runner().data(id_)) {
        // Zero would mean no pass at all, so it counts as one.
        d->loops = count == 0 ? 1 : count;
        d->loop_type = type;
    }
    return *this;
}

Tween& Tween::delay(float seconds) {
    // Read only on the tween's first step; changing it later has no effect.
    if (auto* d = runner().data(id_))
        d->delay = seconds > 0 ? seconds : 0;
    return *this;
}

// Moves the steps of `from` into `into`: after everything so far, or beside the last append.
// The moved tween stops running by itself; its completion becomes a callback step of the
// sequence at its own end.
void Tweens::absorb(SlotId into, SlotId from, bool join) {
    Data* d = data(into);
    Data* other = data(from);
    if (!d || !other || d == other || other->finished)
        return;
    if (other->started) {
        log_error(
            "tween: a tween that already runs cannot join a sequence; add it when it is made");
        return;
    }
    // After a 1 s step, appending 0.5 s starts it at 1 and makes the total 1.5; joining 2 s also
    // starts at 1 and makes it 3. Repeated joins share that start. Only steps, length and
    // completion move over, not the other tween's delay, loops or identifier.
    float at = join ? d->last_start : d->total;
    for (auto& tw : other->tweeners) {
        Tweener copy = tw;
        copy.start += at;
        d->tweeners.push_back(std::move(copy));
    }
    if (other->on_complete) {
        Tweener cb;
        cb.kind = Tweener::Kind::Callback;
        cb.start = at + other->total;
        cb.callback = std::move(other->on_complete);
        d->tweeners.push_back(std::move(cb));
        d->has_callbacks = true;
    }
    d->has_callbacks = d->has_callbacks || other->has_callbacks;
    d->last_start = at;
    d->total = std::max(d->total, at + other->total);
    other->nested = true;
    // Being finished keeps step() from running it separately and makes its own handle inactive.
    // Counting it in ended_ gets its slot freed by the next step.
    other->finished = true;
    ++ended_;
    other->on_complete = nullptr;
}

Tween& Tween::append(Tween t) {
    runner().absorb(id_, t.id_, false);
    return *this;
}

Tween& Tween::join(Tween t) {
    runner().absorb(id_, t.id_, true);
    return *this;
}

Tween& Tween::append_interval(float seconds) {
    if (auto* d = runner().data(id_)) {
        // The wait becomes the latest append, so a following join runs beside it: a total of 1
        // plus 0.5 leaves the join at 1 and the total at 1.5.
        d->last_start = d->total;
        d->total += seconds > 0 ? seconds : 0;
    }
    return *this;
}

Tween& Tween::append_callback(std::function<void()> fn) {
    if (auto* d = runner().data(id_)) {
        Tweens::Tweener cb;
        cb.kind = Tweens::Tweener::Kind::Callback;
        // Takes no time and leaves last_start alone, so a later join still lines up with the
        // append before it.
        cb.start = d->total;
        cb.callback = std::move(fn);
        d->tweeners.push_back(std::move(cb));
        // Without this flag fire_callbacks returns before looking at the steps.
        d->has_callbacks = true;
    }
    return *this;
}

void Tween::kill(bool complete) {
    Tweens& r = runner();
    if (complete)
        r.complete_now(id_);
    else
        r.finish(id_, false);
}

bool Tween::active() const {
    auto* d = runner().data(id_);
    return d && !d->finished;
}

namespace tween {

Tween anchored_position(Object* o, Vec2 to, float duration) {
    float v[4] = {to.x, to.y};
    return Tween(runner().add_property(o, TweenProperty::AnchoredPosition, v, duration));
}
Tween anchored_x(Object* o, float to, float duration) {
    return Tween(runner().add_property(o, TweenProperty::AnchoredX, &to, duration));
}
Tween anchored_y(Object* o, float to, float duration) {
    return Tween(runner().add_property(o, TweenProperty::AnchoredY, &to, duration));
}
Tween local_position(Object* o, Vec2 to, float duration) {
    float v[4] = {to.x, to.y};
    return Tween(runner().add_property(o, TweenProperty::LocalPosition, v, duration));
}
Tween scale(Object* o, float to, float duration) {
    return Tween(runner().add_property(o, TweenProperty::Scale, &to, duration));
}
Tween color(Object* o, Color to, float duration) {
    float v[4] = {to.r, to.g, to.b, to.a};
    return Tween(runner().add_property(o, TweenProperty::Color, v, duration));
}
Tween opacity(Object* o, float to, float duration) {
    return Tween(runner().add_property(o, TweenProperty::Opacity, &to, duration));
}
Tween sequence() {
    // Starts with no steps and a total of 0; left empty, it completes on its first step.
    return Tween(runner().create());
}
int kill(std::string_view identifier, bool complete) {
    return runner().kill(identifier, complete);
}
int kill_target(Object* o, bool complete) {
    return o ? runner().kill_target(o->id(), complete) : 0;
}
int running_count() {
    return runner().running();
}
void set_default_ease(Ease e) {
    // Copied into each property tween as it is made, so existing tweens keep their curve.
    runner().default_ease_ = e;
}

}  // namespace tween

}  // namespace engine
