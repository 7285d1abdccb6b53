/*
 * Times a step on the steady clock, which changes of the system time do not disturb, and builds
 * the logged removal on the timed one, so that a log line shows the result and duration of one
 * attempt.
 */
#include "recording/timed_removal.h"

#include <cstdio>

#include "foundation/app_log.h"

namespace kavro::recording {

long long MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

int RemoveTimed(const std::string& path, long long* ms) {
    const auto start = std::chrono::steady_clock::now();
    // Any failure becomes -1, also when the file was already gone.
    const int result = std::remove(path.c_str()) == 0 ? 0 : -1;
    if (ms != nullptr) {
        *ms = MsSince(start);
    }
    return result;
}

void RemoveLogged(const std::string& path) {
    long long ms = 0;
    const int result = RemoveTimed(path, &ms);
    AddLog("remove file(%s) result(%d) time(%lldms)", path.c_str(), result, ms);
}

}  // namespace kavro::recording
