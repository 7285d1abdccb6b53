// A process-wide flag or counter that a screen shows: a std::atomic that calls a change
// function (NotifyStatusChanged, foundation/status_signal.h) whenever a store really changes
// its value, so that its writers on any thread need not tell the screen themselves.
//
// It offers the std::atomic operations its writers and readers use: load, store, assignment,
// the conversion to the value, exchange, compare_exchange_strong and, for counters,
// fetch_add / fetch_sub and the increments.
#pragma once

#include <atomic>
#include <type_traits>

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

    void store(T value) { Changed(m_value.exchange(value) != value); }
    T operator=(T value) {
        store(value);
        return value;
    }
    T exchange(T value) {
        const T old = m_value.exchange(value);
        Changed(old != value);
        return old;
    }
    bool compare_exchange_strong(T& expected, T desired) {
        const bool swapped = m_value.compare_exchange_strong(expected, desired);
        Changed(swapped && expected != desired);
        return swapped;
    }

    // Counters.
    T fetch_add(T delta) requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        const T old = m_value.fetch_add(delta);
        Changed(delta != 0);
        return old;
    }
    T fetch_sub(T delta) requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        const T old = m_value.fetch_sub(delta);
        Changed(delta != 0);
        return old;
    }
    T operator++() requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        return fetch_add(1) + 1;
    }
    T operator--() requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        return fetch_sub(1) - 1;
    }
    T operator++(int) requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        return fetch_add(1);
    }
    T operator--(int) requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>) {
        return fetch_sub(1);
    }

  private:
    void Changed(bool changed) {
        if (changed && m_onChange != nullptr) {
            m_onChange();
        }
    }

    std::atomic<T> m_value;
    const ChangeFunction m_onChange;
};
