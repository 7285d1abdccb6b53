#include "tools/kavro-sim/first_byte_watch.h"

namespace kavro::sim {

void FirstByteWatch::Add(FirstByteWaiter* waiter, std::chrono::steady_clock::time_point expiry) {
    if (waiter->m_bWaiting) {
        Remove(waiter);
    }
    waiter->m_expiry = expiry;
    waiter->m_bWaiting = true;
    waiter->m_pPrev = m_pNewest;
    waiter->m_pNext = nullptr;
    (m_pNewest != nullptr ? m_pNewest->m_pNext : m_pOldest) = waiter;
    m_pNewest = waiter;
    // A timer already set is no later than this expiry (waiters come oldest first); when it
    // fires it moves on to the waiter that is oldest then.
    if (!m_bArmed || expiry < m_armedAt) {
        Arm(expiry);
    }
}

void FirstByteWatch::Remove(FirstByteWaiter* waiter) {
    if (!waiter->m_bWaiting) {
        return;
    }
    (waiter->m_pPrev != nullptr ? waiter->m_pPrev->m_pNext : m_pOldest) = waiter->m_pNext;
    (waiter->m_pNext != nullptr ? waiter->m_pNext->m_pPrev : m_pNewest) = waiter->m_pPrev;
    waiter->m_pPrev = waiter->m_pNext = nullptr;
    waiter->m_bWaiting = false;
    // The timer stays: it fires early at worst and then follows the oldest waiter left.
}

void FirstByteWatch::Stop() {
    if (m_pTimer) {
        m_pTimer->cancel();
        m_pTimer.reset();
    }
    m_bArmed = false;
}

void FirstByteWatch::Arm(std::chrono::steady_clock::time_point at) {
    if (!m_pTimer) {
        return;
    }
    m_bArmed = true;
    m_armedAt = at;
    m_pTimer->expires_at(at);
    m_pTimer->async_wait([this](const asio::error_code& ec) {
        if (ec != asio::error::operation_aborted) {
            OnTimer();
        }
    });
}

void FirstByteWatch::OnTimer() {
    m_bArmed = false;
    const auto now = std::chrono::steady_clock::now();
    while (m_pOldest != nullptr && m_pOldest->m_expiry <= now) {
        FirstByteWaiter* expired = m_pOldest;
        Remove(expired);
        expired->FirstByteExpired();
    }
    if (m_pOldest != nullptr && !m_bArmed) {
        Arm(m_pOldest->m_expiry);
    }
}

}  // namespace kavro::sim
