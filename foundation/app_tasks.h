// The application's task runner, as the layers below the application reach it.
//
// The application owns one CTaskRunner for the console's request workers (app/features.cpp makes
// it at start-up and shuts it down at the end); the workflows and the update post their work to
// it here instead of starting threads of their own. Without an installed runner nothing runs:
// the post fails and says so in the debug output.
//
// Threads: any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "foundation/task_runner.h"

namespace kavro::foundation {

// Makes runner the application's (nullptr: none).
void InstallAppTasks(std::shared_ptr<CTaskRunner> runner);
std::shared_ptr<CTaskRunner> AppTasks();

// Post and PostDelayed on the application's runner; false / an empty handle without one.
bool PostAppTask(const std::string& name, std::function<void()> task);
CTaskHandle PostDelayedAppTask(const std::string& name, std::chrono::milliseconds delay,
                               std::function<void()> task);
// Until the application's runner has nothing queued or running (true at once without one).
bool WaitForAppTasks(std::chrono::milliseconds limit);
// Tasks queued or running on the application's runner.
size_t BusyAppTasks();

}  // namespace kavro::foundation
