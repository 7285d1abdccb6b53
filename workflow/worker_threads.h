// The detached worker threads of the workflows, counted while they run.
//
// Every server exchange of the console runs on its own detached thread, started by the
// workflow that needs it. The count lets the end of the process (and a test, before it
// destroys the scene the workers reach) wait until no worker is left.
//
// Threads: any thread.
#pragma once

#include <chrono>
#include <functional>

namespace kavro::workflow {

// Runs work on a new detached thread. A thread that cannot be started is fatal: the system
// error propagates.
void StartWorker(std::function<void()> work);

// Workers started and not yet finished.
int RunningWorkers();

// Waits until no worker runs or timeout has passed; true when none runs.
bool WaitForWorkers(std::chrono::milliseconds timeout);

}  // namespace kavro::workflow
