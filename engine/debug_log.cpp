/*
 * Hands each debug line to one receiver, the capture sink or else the platform's output. DebugLog
 * formats the line and passes it to DebugLogText, which picks the receiver under the mutex. The
 * setters change that state under the same mutex and update an atomic flag, so DebugLog can return
 * early without locking.
 */
#include "engine/debug_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kavro::engine {
namespace {

// Built on first use, like the other statics here, so a line logged while globals are still being
// constructed finds it ready.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

DebugSink& Sink() {
    static DebugSink sink;
    return sink;
}

// The platform's output; guarded by SinkMutex().
DebugOutput& Output() {
    static DebugOutput output = &WriteDebugLineToStderr;
    return output;
}

bool& PlatformOutputOn() {
    static bool enabled = [] {
        const char* v = std::getenv("KAVRO_DEBUG_LOG");
        // Only the exact text 0 turns the output off; unset or 00 leaves it on.
        return !(v && std::strcmp(v, "0") == 0);
    }();
    return enabled;
}

// True while a line would reach anyone; lets DebugLog skip formatting when nobody listens.
std::atomic<bool>& Listening() {
    static std::atomic<bool> listening{PlatformOutputOn()};
    return listening;
}

}  // namespace

void WriteDebugLineToStderr(const char* line) {
    std::fprintf(stderr, "[debug] %s\n", line);
}

void SetDebugOutput(DebugOutput output) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Output() = output != nullptr ? output : &WriteDebugLineToStderr;
}

void SetDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
    Listening() = static_cast<bool>(Sink()) || PlatformOutputOn();
}

void SetDebugToStderr(bool enabled) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    PlatformOutputOn() = enabled;
    Listening() = static_cast<bool>(Sink()) || PlatformOutputOn();
}

void DebugLogText(const std::string& text) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    // An installed sink gets the line even when the platform's output is disabled.
    if (Sink()) {
        Sink()(text);
    } else if (PlatformOutputOn()) {
        Output()(text.c_str());
    }
}

std::string FormatTextV(const char* format, va_list args) {
    // Most lines fit a small buffer: formatted once there; a longer one is formatted again
    // into a text of its exact length.
    char small[512];
    va_list copy;
    // vsnprintf uses up the list it is given; the copy keeps args fresh for the second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string text;
    if (needed <= 0) {
        return text;
    }
    // The terminator needs room too: 511 characters fit, 512 take the second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
        return text;
    }
    text.resize(static_cast<size_t>(needed));
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void DebugLog(const char* format, ...) {
    if (!Listening()) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    DebugLogText(text);
}

}  // namespace kavro::engine
