// A log line for events that a misbehaving client can repeat at will (refused and evicted
// connections, connections that never sent a request): the first one of a second is logged
// with its details, the rest are only counted and summed up in one line per second.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace kavro::sim {

class LogLimiter {
  public:
    // what: the summary's wording, e.g. "connections refused".
    explicit LogLimiter(std::string what) : m_what(std::move(what)) {}

    // Logs text now, or counts it when a line was logged less than a second ago.
    void Note(const std::string& text);
    // Logs the count of the lines held back, if any (called about once a second).
    void Flush();

  private:
    using Clock = std::chrono::steady_clock;
    const std::string m_what;
    std::mutex m_mutex;
    Clock::time_point m_lastLine{};  // guarded by m_mutex
    size_t m_nHeld = 0;              // guarded by m_mutex
};

}  // namespace kavro::sim
