// Debug output channel of the engine layer.
//
// This is the byte-level trace channel (socket traces, build lengths); it is separate from the
// application's daily journal. Lines go to stderr by default; tests and the desktop runner can
// install a sink to capture them. Safe to call from any thread.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace kavro::engine {

using DebugSink = std::function<void(const std::string& line)>;

// Replaces the sink (nullptr restores stderr). The sink is called under the channel's lock, so
// it must not log to this channel itself.
void SetDebugSink(DebugSink sink);

// Enables or disables the stderr output when no sink is installed (on by default; the
// KAVRO_DEBUG_LOG environment variable set to 0 turns it off at start-up).
void SetDebugToStderr(bool enabled);

// printf-style formatting into a text sized from the formatted length (the console's journal
// formats its lines the same way).
std::string FormatTextV(const char* format, va_list args);

// printf-style debug line; a line feed is added.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line taken verbatim (no format interpretation).
void DebugLogText(const std::string& text);

}  // namespace kavro::engine
