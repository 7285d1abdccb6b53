// Decides which progress readings of a download are worth a UI-thread callback: the first
// one, each change of the whole percent (when the total is known), and otherwise at most one
// per interval. A fast download thus posts about a hundred callbacks, not one per network
// read. Used by the download worker thread only.
#pragma once

#include <chrono>
#include <cstdint>

namespace kavro::engine::http_detail {

class ProgressGate {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressGate(std::chrono::milliseconds interval) : m_interval(interval) {}

    // nExpected <= 0 means the total is unknown. Returns true (and remembers the reading)
    // when the reading should be reported.
    bool ShouldReport(int64_t nReceived, int64_t nExpected, Clock::time_point tNow) {
        if (m_bReported && nReceived == m_nLastBytes) {
            return false;
        }
        const int64_t nPercent = nExpected > 0 ? Percent(nReceived, nExpected) : -1;
        const bool bReport = !m_bReported || (nPercent >= 0 && nPercent != m_nLastPercent) ||
                             tNow - m_tLast >= m_interval;
        if (bReport) {
            m_bReported = true;
            m_nLastBytes = nReceived;
            m_nLastPercent = nPercent;
            m_tLast = tNow;
        }
        return bReport;
    }

    // True when nReceived is the last reading reported.
    bool WasReported(int64_t nReceived) const { return m_bReported && m_nLastBytes == nReceived; }

  private:
    static int64_t Percent(int64_t nReceived, int64_t nExpected) {
        // Division first for huge sizes keeps the product within range.
        return nExpected > (INT64_MAX / 100) ? nReceived / (nExpected / 100)
                                             : nReceived * 100 / nExpected;
    }

    std::chrono::milliseconds m_interval;
    bool m_bReported = false;
    int64_t m_nLastBytes = 0;
    int64_t m_nLastPercent = -1;
    Clock::time_point m_tLast{};
};

}  // namespace kavro::engine::http_detail
