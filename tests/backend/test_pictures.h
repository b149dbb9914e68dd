// Test helper: small PNG and JPEG files made in memory, and a frame pump that waits for network.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"

namespace backendtest {

// A width x height PNG whose pixels are all (r, g, b, 255).
std::string make_png(int width, int height, unsigned char r = 200, unsigned char g = 40,
                     unsigned char b = 40);
std::string make_jpeg(int width, int height);

// Runs frames of 1/60 s of game time, paced in real time, until done() holds or `timeout` real
// seconds pass. Gives back whether done() held.
bool pump_until(engine::Engine& eng, const std::function<bool()>& done, double timeout = 10);
// Runs frames for `seconds` of real time.
void pump_for(engine::Engine& eng, double seconds);

}  // namespace backendtest
