/*
 * Makes call IDs from clock readings by pushing each reading past the last one handed out and
 * formatting the result as local time.
 */
#include "foundation/inbound_call_id.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace kavro::calls {

std::string FormatCallIdMicros(int64_t micros) {
    const time_t seconds = static_cast<time_t>(micros / 1000000);
    const long fraction = static_cast<long>(micros % 1000000);
    struct tm tm {};
    localtime_r(&seconds, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%06ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fraction);
    return buf;
}

std::string InboundCallIdSource::Next(int64_t nowMicros) {
    int64_t last = m_lastMicros.load();
    int64_t next = 0;
    do {
        // With last at 1000, a reading of 1000 or 990 gives 1001, and 1005 gives 1005. When
        // another thread gets in first, the failed exchange reloads last, so next is worked out
        // again.
        next = nowMicros > last ? nowMicros : last + 1;
    } while (!m_lastMicros.compare_exchange_weak(last, next));
    return FormatCallIdMicros(next);
}

std::string MakeInboundCallId() {
    static InboundCallIdSource source;
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return source.Next(static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec);
}

}  // namespace kavro::calls
