// A process-wide time value that several threads read while one may replace it (the start of
// the current call, the time of the last call activity). Every access copies under a small lock.
// A change function, when given, is called after every Set (outside the lock): the waiters on
// the value wake (foundation/wake_list.h).
#pragma once

#include <mutex>

#include "foundation/my_time.h"

class CSharedTime {
  public:
    using ChangeFunction = void (*)();

    CSharedTime() = default;
    explicit CSharedTime(ChangeFunction onChange) : m_onChange(onChange) {}
    CSharedTime(const CSharedTime&) = delete;
    CSharedTime& operator=(const CSharedTime&) = delete;

    CMyTime Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(const CMyTime& value) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_value = value;
        }
        if (m_onChange != nullptr) {
            m_onChange();
        }
    }
    void SetNow() { Set(CMyTime()); }
    // Whole seconds from the value to now.
    int SecondsUntilNow() const {
        CMyTime since = Get();
        CMyTime now;
        return since.GetIntervalSecond(now);
    }

  private:
    mutable std::mutex m_mutex;
    CMyTime m_value;  // guarded by m_mutex
    const ChangeFunction m_onChange = nullptr;
};
