// Whether the console has work under way: the one place of the driver that knows how the
// console runs its work in the background.
//
// That is the application's task runner (foundation/app_tasks.h: the request workers and the
// pause before an automatic call's dial) and the UI-thread queue their completions are posted to.
//
// Threads: the driver's thread (the UI thread).
#pragma once

#include <chrono>

namespace kavro::agentday {

// Nothing is queued, delayed or running on the application's runner and nothing waits in the
// UI-thread queue.
bool ConsoleWorkIdle();
// Waits (bounded) until the application's runner has nothing queued or running; true then. For the
// end of a day, before the next one starts on the same process.
bool WaitForConsoleWork(std::chrono::milliseconds limit);

}  // namespace kavro::agentday
