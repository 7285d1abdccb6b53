// A process-wide text that several threads read while one may replace it.
//
// Configuration values delivered by the host can be replaced at any time from a host thread
// while workers read them; every access copies under a small lock so that no reader ever sees
// a text in the middle of being written.
#pragma once

#include <mutex>
#include <string>

class CSharedText {
  public:
    CSharedText() = default;
    explicit CSharedText(std::string initial) : m_value(std::move(initial)) {}
    CSharedText(const CSharedText&) = delete;
    CSharedText& operator=(const CSharedText&) = delete;

    std::string Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    void Set(std::string value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = std::move(value);
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value.empty();
    }

  private:
    mutable std::mutex m_mutex;
    std::string m_value;  // guarded by m_mutex
};
