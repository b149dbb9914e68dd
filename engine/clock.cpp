// The frame loops and the clocks.
#include "engine/clock.h"

#include <ctime>
#include <thread>

#include "engine/engine.h"

namespace engine {
namespace {

using Steady = std::chrono::steady_clock;
// Runs the engine's frames under several kinds of pacing and tells the time. Every loop stops for
// a quit request; they differ in what a frame is worth and whether they sleep: run_fixed and
// advance do not sleep, run_until sleeps between frames of fixed length, and run_realtime passes
// on the time it measured. Pacing uses the steady clock, so a change of the system's time does not
// disturb it; only wall_now follows the system clock or its replacement.
const Steady::time_point g_start = Steady::now();
WallClock g_wall;

double since(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

void sleep_until(Steady::time_point t) {
    if (Steady::now() < t)
        std::this_thread::sleep_until(t);
}

}  // namespace

double real_seconds() {
    return since(g_start);
}

void run_fixed(Engine& e, const std::function<bool()>& keep_going, double frame) {
    while (!e.quit_requested() && (!keep_going || keep_going()))
        e.run_frame(frame);
}

void run_realtime(Engine& e, const std::function<bool()>& keep_going) {
    auto last = Steady::now();
    auto next = last;
    while (!e.quit_requested() && (!keep_going || keep_going())) {
        // Worked out anew each frame, so a changed target rate takes effect at the next one.
        auto period = std::chrono::duration_cast<Steady::duration>(
            std::chrono::duration<double>(1.0 / e.target_frame_rate()));
        // The deadline of this frame. At 60 frames a second the period is about 16.7 ms: a 25 ms
        // frame ends 8 ms late and keeps the schedule, so the next sleep is shorter; a 50 ms frame
        // ends 33 ms late and resets it.
        next += period;
        auto now = Steady::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        e.run_frame(dt > 0.1 ? 0.1 : dt);
        // After a stall, start pacing afresh instead of racing to catch up.
        if (Steady::now() > next + period)
            next = Steady::now();
        sleep_until(next);
    }
}

int advance(Engine& e, double seconds) {
    // Rounds to the nearest frame: 0.1 s gives 6. 0.005 s comes to 0.8 and truncates to 0, which
    // the test below raises to 1.
    int frames = static_cast<int>(seconds / kFixedFrame + 0.5);
    if (frames < 1 && seconds > 0)
        frames = 1;
    for (int i = 0; i < frames && !e.quit_requested(); ++i)
        e.run_frame(kFixedFrame);
    return frames;
}

namespace {
UntilWaiter& until_waiter() {
    static UntilWaiter waiter;
    return waiter;
}
}  // namespace

void set_until_waiter(UntilWaiter waiter) {
    until_waiter() = std::move(waiter);
}

bool run_until(Engine& e, const std::function<bool()>& condition, double timeout_seconds) {
    if (const UntilWaiter& waiter = until_waiter())
        return waiter(e, condition, timeout_seconds);
    auto start = Steady::now();
    auto next = start;
    auto period =
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(kFixedFrame));
    while (true) {
        if (condition())
            return true;
        if (since(start) >= timeout_seconds || e.quit_requested())
            return false;
        e.run_frame(kFixedFrame);
        next += period;
        sleep_until(next);
    }
}

std::chrono::system_clock::time_point wall_now() {
    return g_wall ? g_wall() : std::chrono::system_clock::now();
}

void set_wall_clock(WallClock clock) {
    g_wall = std::move(clock);
}

std::string format_local_time(std::chrono::system_clock::time_point t, std::string_view pattern) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    std::string out;
    auto two = [&](int v) {
        if (v < 10)
            out += '0';
        out += std::to_string(v);
    };
    for (std::size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        std::size_t n = 1;
        // Takes a run of one repeated character as a single field, its length choosing the form:
        // at five past, m gives 5 and mm gives 05.
        while (i + n < pattern.size() && pattern[i + n] == c)
            ++n;
        // Midnight and noon both show as 12, while 13 shows as 1.
        int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        switch (c) {
            case 'h':
                n >= 2 ? two(hour12) : void(out += std::to_string(hour12));
                break;
            case 'H':
                n >= 2 ? two(tm.tm_hour) : void(out += std::to_string(tm.tm_hour));
                break;
            case 'm':
                n >= 2 ? two(tm.tm_min) : void(out += std::to_string(tm.tm_min));
                break;
            case 's':
                n >= 2 ? two(tm.tm_sec) : void(out += std::to_string(tm.tm_sec));
                break;
            case 'd':
                n >= 2 ? two(tm.tm_mday) : void(out += std::to_string(tm.tm_mday));
                break;
            case 'M':
                n >= 2 ? two(tm.tm_mon + 1) : void(out += std::to_string(tm.tm_mon + 1));
                break;
            case 't':
                out += tm.tm_hour < 12 ? (n >= 2 ? "AM" : "A") : (n >= 2 ? "PM" : "P");
                break;
            case 'y':
                if (n >= 4)
                    out += std::to_string(tm.tm_year + 1900);
                else
                    two((tm.tm_year + 1900) % 100);
                break;
            default:
                out.append(n, c);
                break;
        }
        i += n;
    }
    return out;
}

}  // namespace engine
