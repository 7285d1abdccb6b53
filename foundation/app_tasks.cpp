#include "foundation/app_tasks.h"

#include <mutex>
#include <utility>

#include "engine/debug_log.h"

namespace kavro::foundation {

namespace {

std::mutex g_tasksMutex;
std::shared_ptr<CTaskRunner> g_pTasks;  // guarded by g_tasksMutex

}  // namespace

void InstallAppTasks(std::shared_ptr<CTaskRunner> runner) {
    std::shared_ptr<CTaskRunner> previous;
    {
        std::lock_guard<std::mutex> lock(g_tasksMutex);
        previous = std::exchange(g_pTasks, std::move(runner));
    }
    // The previous runner (when this was its last owner) shuts down outside the lock.
}

std::shared_ptr<CTaskRunner> AppTasks() {
    std::lock_guard<std::mutex> lock(g_tasksMutex);
    return g_pTasks;
}

bool PostAppTask(const std::string& name, std::function<void()> task) {
    if (const std::shared_ptr<CTaskRunner> tasks = AppTasks()) {
        return tasks->Post(name, std::move(task));
    }
    kavro::engine::DebugLog("no task runner: task %s dropped", name.c_str());
    return false;
}

CTaskHandle PostDelayedAppTask(const std::string& name, std::chrono::milliseconds delay,
                               std::function<void()> task) {
    if (const std::shared_ptr<CTaskRunner> tasks = AppTasks()) {
        return tasks->PostDelayed(name, delay, std::move(task));
    }
    kavro::engine::DebugLog("no task runner: delayed task %s dropped", name.c_str());
    return CTaskHandle();
}

bool WaitForAppTasks(std::chrono::milliseconds limit) {
    const std::shared_ptr<CTaskRunner> tasks = AppTasks();
    return !tasks || tasks->WaitIdle(limit);
}

size_t BusyAppTasks() {
    const std::shared_ptr<CTaskRunner> tasks = AppTasks();
    return tasks ? tasks->Busy() : 0;
}

}  // namespace kavro::foundation
