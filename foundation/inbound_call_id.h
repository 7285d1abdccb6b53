// Call IDs the console makes for inbound calls: the local time as
// "%04d%02d%02d%02d%02d%02d%06ld" (year, month, day, hour, minute, second, microseconds; 20
// digits).
//
// The server tells calls apart by this ID, so two IDs handed out by one process never repeat:
// each ID is at least one microsecond after the previous one, even when the clock stands still,
// steps back, or two calls are answered within the same microsecond.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace kavro::calls {

// Hands out IDs, each at least one microsecond after the one before. Any thread, lock-free.
class InboundCallIdSource {
  public:
    // The ID for a clock reading in microseconds since the epoch.
    std::string Next(int64_t nowMicros);

  private:
    std::atomic<int64_t> m_lastMicros{0};  // last time handed out; any thread
};

// The next ID of the process, from the real-time clock. Callable from any thread.
std::string MakeInboundCallId();

// The 20-digit form of a time in microseconds since the epoch, in local time.
std::string FormatCallIdMicros(int64_t micros);

}  // namespace kavro::calls
