#include "tests/agent_day/console_work.h"

#include "engine/ui_thread_queue.h"
#include "workflow/worker_threads.h"

namespace kavro::agentday {

bool ConsoleWorkIdle() {
    return kavro::workflow::RunningWorkers() == 0 &&
           kavro::engine::UiThreadQueue::Instance().Size() == 0;
}

bool WaitForConsoleWork(std::chrono::milliseconds limit) {
    return kavro::workflow::WaitForWorkers(limit);
}

}  // namespace kavro::agentday
