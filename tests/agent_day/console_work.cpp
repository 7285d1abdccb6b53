/*
 * Polls or waits for background work; only the poll also looks at the UI-thread queue.
 */
#include "tests/agent_day/console_work.h"

#include "engine/ui_thread_queue.h"
#include "foundation/app_tasks.h"

namespace kavro::agentday {

bool ConsoleWorkIdle() {
    // Runner first: a completion posted before its task ended then still shows in the queue.
    return kavro::foundation::BusyAppTasks() == 0 &&
           kavro::engine::UiThreadQueue::Instance().Size() == 0;
}

bool WaitForConsoleWork(std::chrono::milliseconds limit) {
    return kavro::foundation::WaitForAppTasks(limit);
}

}  // namespace kavro::agentday
