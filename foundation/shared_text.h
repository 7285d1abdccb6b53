// A process-wide text that several threads read while one may replace it.
//
// Configuration values delivered by the host can be replaced at any time from a host thread
// while workers read them; every access copies under a small lock so that no reader ever sees
// a text in the middle of being written.
//
// A text that a screen shows can be made with a change function (for the status texts:
// NotifyStatusChanged, foundation/status_signal.h): Set calls it, after the new text is in
// place and outside the lock, whenever the text really changed, so that its writers need not
// tell the screen themselves.
#pragma once

#include <mutex>
#include <string>
#include <utility>

class CSharedText {
  public:
    using ChangeFunction = void (*)();

    CSharedText() = default;
    explicit CSharedText(std::string initial, ChangeFunction onChange = nullptr)
        : m_onChange(onChange), m_value(std::move(initial)) {}
    CSharedText(const CSharedText&) = delete;
    CSharedText& operator=(const CSharedText&) = delete;

    std::string Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(std::string value) {
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            changed = m_value != value;
            m_value = std::move(value);
        }
        if (changed && m_onChange != nullptr) {
            m_onChange();
        }
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value.empty();
    }

  private:
    const ChangeFunction m_onChange = nullptr;
    mutable std::mutex m_mutex;
    std::string m_value;  // guarded by m_mutex
};
