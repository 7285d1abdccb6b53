/*
 * Limits repeated events to one detailed line a second and counts the rest. Note and Flush both
 * take the held count and reset it under the mutex, so each held event is summed up once; logging
 * happens after the lock is released.
 */
#include "tools/kavro-sim/log_limiter.h"

#include "tools/kavro-sim/sim_log.h"

namespace kavro::sim {

void LogLimiter::Note(const std::string& text) {
    const auto now = Clock::now();
    size_t held = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The default time point means that nothing was logged yet, so the first event always
        // passes.
        if (m_lastLine != Clock::time_point{} && now - m_lastLine < std::chrono::seconds(1)) {
            ++m_nHeld;
            return;
        }
        m_lastLine = now;
        held = m_nHeld;
        m_nHeld = 0;
    }
    if (held > 0) {
        SimLog("%zu more %s (not logged one by one)", held, m_what.c_str());
    }
    SimLog("%s", text.c_str());
}

void LogLimiter::Flush() {
    size_t held = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_nHeld;
        m_nHeld = 0;
    }
    if (held > 0) {
        SimLog("%zu more %s (not logged one by one)", held, m_what.c_str());
    }
}

}  // namespace kavro::sim
