// The logging default platform and the installed-platform switch.
#include "engine/platform.h"

#include "engine/log.h"

namespace engine {
namespace {

Platform g_default;
Platform* g_platform = nullptr;

}  // namespace

void Platform::vibrate() {
    debug_log("Vibrate (no vibration device)");
}

bool Platform::open_url(const std::string& url) {
    log("Open URL (no browser): " + url);
    return false;
}

Platform& platform() {
    return g_platform ? *g_platform : g_default;
}

void set_platform(Platform* p) {
    g_platform = p;
}

}  // namespace engine
