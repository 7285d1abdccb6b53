#include "tools/kavro-sim/stop_signals.h"

#include <signal.h>

#include <utility>

namespace kavro::sim {

namespace {

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void StopSignals::Block() {
    const sigset_t set = StopSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
    m_bStarted = ::pthread_create(&m_thread, nullptr, &StopSignals::Wait, this) == 0;
}

StopSignals::~StopSignals() {
    if (!m_bStarted) {
        return;
    }
    m_bEnding = true;
    // Directed at the waiter, which has the signal blocked: its sigwait takes it (or has
    // already taken a real one and is returning).
    ::pthread_kill(m_thread, SIGTERM);
    ::pthread_join(m_thread, nullptr);
}

void* StopSignals::Wait(void* self) {
#if defined(__linux__)
    ::pthread_setname_np(::pthread_self(), "kavro-sim-sig");
#endif
    const sigset_t set = StopSet();
    int sig = 0;
    while (::sigwait(&set, &sig) != 0) {
    }
    StopSignals* owner = static_cast<StopSignals*>(self);
    if (!owner->m_bEnding) {
        owner->m_onSignal();
    }
    return nullptr;
}

}  // namespace kavro::sim
