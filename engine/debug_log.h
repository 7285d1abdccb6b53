// Debug output channel of the engine layer.
//
// This is the byte-level trace channel (socket traces, build lengths); it is separate from the
// application's daily journal. Safe to call from any thread.
//
// Where a line goes:
//  - to the capture sink when one is installed (tests, tools that collect the trace);
//  - otherwise to the platform's output, which the platform layer chooses once at start-up,
//    before the console's threads run. The default writes to stderr, which is what the desktop
//    host, the tools and the tests use. A phone discards stderr: an Android build's native entry
//    (its JNI_OnLoad) passes an output that hands the line to the system log, for example
//    __android_log_write(ANDROID_LOG_DEBUG, "kavro", line). The core itself calls no platform
//    logging API.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

namespace kavro::engine {

using DebugSink = std::function<void(const std::string& line)>;

// Replaces the capture sink (nullptr: lines go to the platform's output again). The sink is
// called under the channel's lock, so it must not log to this channel itself.
void SetDebugSink(DebugSink sink);

// The platform's output: called with one line (no line feed) under the channel's lock, from
// any thread; it must not allocate through or log to this channel.
using DebugOutput = void (*)(const char* line);

// The default platform output: "[debug] LINE" on stderr.
void WriteDebugLineToStderr(const char* line);

// Chooses the platform's output (nullptr restores the default, stderr).
void SetDebugOutput(DebugOutput output);

// Enables or disables the platform's output when no sink is installed (on by default; the
// KAVRO_DEBUG_LOG environment variable set to 0 turns it off at start-up). The name is kept
// from when the output could only be stderr.
void SetDebugToStderr(bool enabled);

// printf-style formatting into a text sized from the formatted length (the console's journal
// formats its lines the same way).
std::string FormatTextV(const char* format, va_list args);

// printf-style debug line; a line feed is added.
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line taken verbatim (no format interpretation).
void DebugLogText(const std::string& text);

}  // namespace kavro::engine
