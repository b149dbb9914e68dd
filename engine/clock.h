// Clocks: the frame loops (real time, fast fixed frames, the driver's advance and until), the real
// monotonic clock, the wall clock and local-time formatting.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Engine;

inline constexpr double kFixedFrame = 1.0 / 60.0;

// Seconds on the monotonic clock since the process started. Heartbeats and time-outs of network
// code use this, never game time.
double real_seconds();

// Runs frames of game time `frame` as fast as the CPU allows while keep_going() holds and no quit
// was requested.
void run_fixed(Engine& e, const std::function<bool()>& keep_going, double frame = kFixedFrame);
// Runs frames that follow real time, paced at the engine's target frame rate; a stall longer than
// a tenth of a second counts as a tenth, so the game never jumps far ahead.
void run_realtime(Engine& e, const std::function<bool()>& keep_going);
// Runs frames of 1/60 s until `seconds` of game time have passed (at least one frame when
// seconds > 0), as fast as the CPU allows. Gives back the number of frames.
int advance(Engine& e, double seconds);
// Runs frames of 1/60 s paced in real time until condition() holds (checked before the first
// frame and after each one) or timeout_seconds of real time have passed. True if it held.
bool run_until(Engine& e, const std::function<bool()>& condition, double timeout_seconds);
// How run_until waits, where the caller may not block: a page in a browser runs its frames on the
// browser's own loop and installs one that answers from there. None: the frames above.
using UntilWaiter =
    std::function<bool(Engine& e, const std::function<bool()>& condition, double timeout_seconds)>;
void set_until_waiter(UntilWaiter waiter);

// The wall clock, replaceable for tests.
using WallClock = std::function<std::chrono::system_clock::time_point()>;
std::chrono::system_clock::time_point wall_now();
void set_wall_clock(WallClock clock);  // nullptr: the system clock again

// Formats a moment in local time. Patterns: h hh (12-hour), H HH (24-hour), m mm, s ss, tt (AM or
// PM), t (A or P), d dd, M MM, yy yyyy; other characters are copied. "h:mm:ss tt" gives
// "3:07:09 PM".
std::string format_local_time(std::chrono::system_clock::time_point t, std::string_view pattern);

}  // namespace engine
