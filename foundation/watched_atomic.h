// A process-wide flag or counter that a screen shows: a std::atomic that calls a change
// function (NotifyStatusChanged, foundation/status_signal.h) whenever a store really changes
// its value, so that its writers on any thread need not tell the screen themselves.
//
// It offers what those writers and readers use of std::atomic: load, store, assignment and the
// conversion to the value.
#pragma once

#include <atomic>

template <typename T>
class CWatchedAtomic {
  public:
    using ChangeFunction = void (*)();

    constexpr CWatchedAtomic(T initial, ChangeFunction onChange)
        : m_value(initial), m_onChange(onChange) {}
    CWatchedAtomic(const CWatchedAtomic&) = delete;
    CWatchedAtomic& operator=(const CWatchedAtomic&) = delete;

    T load() const { return m_value.load(); }
    operator T() const { return load(); }  // NOLINT(google-explicit-constructor): as std::atomic

    void store(T value) {
        if (m_value.exchange(value) != value && m_onChange != nullptr) {
            m_onChange();
        }
    }
    T operator=(T value) {
        store(value);
        return value;
    }

  private:
    std::atomic<T> m_value;
    const ChangeFunction m_onChange;
};
