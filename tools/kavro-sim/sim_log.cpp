#include "tools/kavro-sim/sim_log.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace kavro::sim {

namespace {

std::atomic<bool> g_quiet{false};
FILE* g_file = nullptr;  // set before the threads start; its descriptor takes whole lines

struct LocalNow {
    struct tm tm {};
    long millis = 0;
};

LocalNow Now() {
    // The calendar fields of the second last seen by this thread: localtime_r takes the C
    // library's time-zone lock, which every loop would otherwise queue for twice a request.
    thread_local time_t cachedSecond = -1;
    thread_local struct tm cachedTm {};
    LocalNow now;
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    if (seconds != cachedSecond) {
        ::localtime_r(&seconds, &cachedTm);
        cachedSecond = seconds;
    }
    now.tm = cachedTm;
    now.millis = static_cast<long>(tv.tv_usec / 1000);
    return now;
}

}  // namespace

void SetSimLogFile(FILE* file) {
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
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    for (char* c = text; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) {
            *c = ' ';  // one event, one line: a client's text cannot forge log lines
        }
    }
    const LocalNow now = Now();
    char line[sizeof text + 64];
    int n = std::snprintf(line, sizeof line, "kavro-sim %02d:%02d:%02d.%03ld %s\n", now.tm.tm_hour,
                          now.tm.tm_min, now.tm.tm_sec, now.millis, text);
    if (n <= 0) {
        return;
    }
    n = std::min(n, static_cast<int>(sizeof line) - 1);
    // One write() of the whole line, with no lock held: the workers log a line per request,
    // and a lock around the system call would make them queue for each other. Lines of
    // concurrent writers do not mix (an append, a pipe under PIPE_BUF, a file's own position
    // lock); a line cut short by a full disk loses only itself.
    const int fd = ::fileno(g_file != nullptr ? g_file : stderr);
    for (int done = 0; done < n;) {
        const ssize_t w = ::write(fd, line + done, static_cast<size_t>(n - done));
        if (w > 0) {
            done += static_cast<int>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
}

}  // namespace kavro::sim
