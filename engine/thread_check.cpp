#include "engine/thread_check.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/debug_log.h"

namespace kavro::engine {

namespace {

std::atomic<std::thread::id> g_uiThread{};  // std::thread::id() while none is bound

}  // namespace

void BindUiThread() {
    g_uiThread.store(std::this_thread::get_id());
}

void UnbindUiThread() {
    g_uiThread.store(std::thread::id());
}

bool IsUiThread() {
    const std::thread::id ui = g_uiThread.load();
    return ui == std::thread::id() || ui == std::this_thread::get_id();
}

void ThreadCheckFailed(const char* what, const char* function) {
    std::ostringstream threads;
    threads << "thread " << std::this_thread::get_id() << ", UI thread " << g_uiThread.load();
    DebugLog("thread check failed: %s in %s (%s)", what, function, threads.str().c_str());
    // Also where a test's captured debug output cannot hide it.
    std::fprintf(stderr, "thread check failed: %s in %s (%s)\n", what, function,
                 threads.str().c_str());
    std::abort();
}

}  // namespace kavro::engine
