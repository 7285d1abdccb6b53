/*
 * Formats events into single time-stamped lines and supplies the local time as text for call IDs,
 * history entries and the log itself. SimLog prepares its text and time without a lock and holds
 * g_logMutex only while writing, so threads do not mix their lines. The target file is a plain
 * pointer read by all of them, so SetSimLogFile has to run before other threads log; the quiet
 * flag is atomic and may change at any time.
 */
#include "tools/kavro-sim/sim_log.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kavro::sim {

namespace {

std::mutex g_logMutex;  // serialises whole lines on stderr
std::atomic<bool> g_quiet{false};
FILE* g_file = nullptr;  // set before the threads start; written under g_logMutex

struct LocalNow {
    struct tm tm {};
    long millis = 0;
};

// Date, time and milliseconds come from one clock reading, so the milliseconds belong to the
// second shown.
LocalNow Now() {
    LocalNow now;
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &now.tm);
    now.millis = static_cast<long>(tv.tv_usec / 1000);
    return now;
}

}  // namespace

void SetSimLogFile(FILE* file) {
    // The file is set first so that the opening line already goes into it.
    g_file = file;
    SimLog("log opened on %s by process %ld", LocalIsoMillis().substr(0, 10).c_str(),
           static_cast<long>(::getpid()));
}

void SetSimLogQuiet(bool quiet) {
    g_quiet = quiet;
}

std::string LocalStamp14() {
    const LocalNow now = Now();
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", now.tm.tm_year + 1900,
                  now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec);
    return buffer;
}

std::string LocalIsoMillis() {
    const LocalNow now = Now();
    char buffer[96];  // room for any int the compiler cannot rule out
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld",
                  now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour,
                  now.tm.tm_min, now.tm.tm_sec, now.millis);
    return buffer;
}

void SimLog(const char* format, ...) {
    if (g_quiet) {
        return;
    }
    // Longer messages are cut to 2047 bytes.
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (char* c = text; *c != '\0'; ++c) {
        // Without the cast, bytes of UTF-8 text would be negative where char is signed and be
        // blanked as control characters.
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) {
            *c = ' ';  // one event, one line: a client's text cannot forge log lines
        }
    }
    const LocalNow now = Now();
    std::lock_guard<std::mutex> lock(g_logMutex);
    FILE* out = g_file != nullptr ? g_file : stderr;
    std::fprintf(out, "kavro-sim %02d:%02d:%02d.%03ld %s\n", now.tm.tm_hour, now.tm.tm_min,
                 now.tm.tm_sec, now.millis, text);
    // Flushing each line keeps the log current even if the process ends abruptly.
    std::fflush(out);
}

}  // namespace kavro::sim
