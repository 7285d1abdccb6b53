// The connections of one event loop that wait for their first byte, oldest first, under one
// timer of the loop.
//
// Every connection of a loop waits the same time from its accept (the first-byte limit, or the
// request deadline when that is shorter), so the oldest waiter is always the first to expire:
// adding and removing a waiter cost a few pointer moves and no system call, and the loop's
// timer is set again only when it fires, not for every connection (a timer per connection
// would reprogram the loop's timer descriptor at almost every request). A waiter is expired on
// time: the timer is always set no later than the oldest waiter's expiry.
//
// Threads: everything on the thread of the loop.
#pragma once

#include <chrono>
#include <memory>

#include "tools/kavro-sim/asio_headers.h"

namespace kavro::sim {

class FirstByteWaiter {
  public:
    virtual ~FirstByteWaiter() = default;
    // The first byte did not come in time; the waiter has been removed already.
    virtual void FirstByteExpired() = 0;

  private:
    friend class FirstByteWatch;
    std::chrono::steady_clock::time_point m_expiry{};
    FirstByteWaiter* m_pPrev = nullptr;
    FirstByteWaiter* m_pNext = nullptr;
    bool m_bWaiting = false;
};

class FirstByteWatch {
  public:
    explicit FirstByteWatch(asio::io_context& loop)
        : m_pTimer(std::make_unique<asio::steady_timer>(loop)) {}
    FirstByteWatch(const FirstByteWatch&) = delete;
    FirstByteWatch& operator=(const FirstByteWatch&) = delete;

    // Adds waiter with its expiry, which is no earlier than that of any waiter added before.
    void Add(FirstByteWaiter* waiter, std::chrono::steady_clock::time_point expiry);
    // Removes waiter (nothing when it is not waiting).
    void Remove(FirstByteWaiter* waiter);
    // Stops the timer for good (the loop ends); removing stays possible.
    void Stop();

  private:
    void Arm(std::chrono::steady_clock::time_point at);
    void OnTimer();

    FirstByteWaiter* m_pOldest = nullptr;
    FirstByteWaiter* m_pNewest = nullptr;
    std::unique_ptr<asio::steady_timer> m_pTimer;
    bool m_bArmed = false;  // the timer is set, at m_armedAt
    std::chrono::steady_clock::time_point m_armedAt{};
};

}  // namespace kavro::sim
