#include "engine/change_signal.h"

#include "engine/ui_thread_queue.h"

namespace kavro::engine {

void ChangeSignal::Notify() {
    // The new version is in place before the loop wakes: the frame it wakes for sees it.
    m_nVersion.fetch_add(1, std::memory_order_acq_rel);
    UiThreadQueue::Instance().Wake();
}

}  // namespace kavro::engine
