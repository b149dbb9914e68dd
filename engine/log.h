// Logs: the plain log, the error log and the debug log behind its global switch.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Error, Debug };

// Every line goes to standard error (standard output belongs to the automation driver), and to
// the sink if one is set (tests capture lines this way).
void log(std::string_view text);
void log_error(std::string_view text);
// Written only while the debug switch is on; the switch is off until something turns it on.
void debug_log(std::string_view text);
void set_debug_log_enabled(bool on);
bool debug_log_enabled();

using LogSink = std::function<void(LogLevel, std::string_view)>;
// Replaces the sink; gives back the previous one. A null sink keeps only standard error.
LogSink set_log_sink(LogSink sink);
// Silences standard error (the sink still sees every line); for benchmarks and noisy tests.
void set_log_to_stderr(bool on);

}  // namespace engine
