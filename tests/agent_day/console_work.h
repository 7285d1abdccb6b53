// Whether the console has work under way: the one place of the driver that knows how the
// console runs its work in the background.
//
// Today that is the counted request workers (workflow/worker_threads.h) and the UI-thread queue
// their completions are posted to. When the console's work moves to a task runner owned by the
// application, only this file changes.
//
// Threads: the driver's thread (the UI thread).
#pragma once

#include <chrono>

namespace kavro::agentday {

// No request worker runs and nothing waits in the UI-thread queue.
bool ConsoleWorkIdle();
// Waits (bounded) until no request worker runs; true when none does. For the end of a day,
// before the next one starts on the same process.
bool WaitForConsoleWork(std::chrono::milliseconds limit);

}  // namespace kavro::agentday
