// Logs to standard error and an optional sink.
#include "engine/log.h"

#include <cstdio>

namespace engine {
namespace {
// Passes each line to standard error, if that is on, and then to the sink, if one is set; the
// public functions differ in the level they give to write, and debug_log first checks its switch.
LogSink g_sink;
bool g_debug = false;
bool g_stderr = true;

void write(LogLevel level, std::string_view text) {
    if (g_stderr) {
        const char* tag = level == LogLevel::Error ? "error: " : "";
        // A string_view need not end in a zero byte, so the length is passed as the precision,
        // which printf takes as an int.
        std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(text.size()), text.data());
    }
    if (g_sink)
        g_sink(level, text);
}
}  // namespace

void log(std::string_view text) {
    write(LogLevel::Info, text);
}
void log_error(std::string_view text) {
    write(LogLevel::Error, text);
}
void debug_log(std::string_view text) {
    if (g_debug)
        write(LogLevel::Debug, text);
}
void set_debug_log_enabled(bool on) {
    g_debug = on;
}
bool debug_log_enabled() {
    return g_debug;
}
LogSink set_log_sink(LogSink sink) {
    LogSink old = std::move(g_sink);
    g_sink = std::move(sink);
    return old;
}
void set_log_to_stderr(bool on) {
    g_stderr = on;
}

}  // namespace engine
