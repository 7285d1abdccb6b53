#include "tools/kavro-sim/sim_log.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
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

// Writes value as width decimal digits at out (value fits them: the fields of a time of day).
void Digits(char* out, long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// "HH:MM:SS.mmm" at out (12 characters). Made by hand rather than by printf: a line per
// request is logged and journalled, and the time is the same few fields every time.
void TimeOfDay(char* out, const LocalNow& now) {
    Digits(out, now.tm.tm_hour, 2);
    out[2] = ':';
    Digits(out + 3, now.tm.tm_min, 2);
    out[5] = ':';
    Digits(out + 6, now.tm.tm_sec, 2);
    out[8] = '.';
    Digits(out + 9, now.millis, 3);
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
    const int year = now.tm.tm_year + 1900;
    if (year < 0 || year > 9999) {
        char buffer[96];  // room for any int the compiler cannot rule out
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03ld", year,
                      now.tm.tm_mon + 1, now.tm.tm_mday, now.tm.tm_hour, now.tm.tm_min,
                      now.tm.tm_sec, now.millis);
        return buffer;
    }
    char text[23] = "YYYY-MM-DDT";
    Digits(text, year, 4);
    Digits(text + 5, now.tm.tm_mon + 1, 2);
    Digits(text + 8, now.tm.tm_mday, 2);
    TimeOfDay(text + 11, now);
    return std::string(text, sizeof text);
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
    constexpr char kPrefix[] = "kavro-sim ";
    constexpr size_t kHead = sizeof kPrefix - 1 + 13;  // "kavro-sim HH:MM:SS.mmm "
    std::memcpy(line, kPrefix, sizeof kPrefix - 1);
    TimeOfDay(line + sizeof kPrefix - 1, now);
    line[kHead - 1] = ' ';
    const size_t length = std::strlen(text);  // below sizeof text
    std::memcpy(line + kHead, text, length);
    line[kHead + length] = '\n';
    const int n = static_cast<int>(kHead + length + 1);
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
