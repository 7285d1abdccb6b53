// The timed steps of the sweep's log lines: how long a step took, and a file removed with the
// time the removal took (IT staff read slow storage from these figures).
//
// Threads: any.
#pragma once

#include <chrono>
#include <string>

namespace kavro::recording {

// Whole milliseconds since start on the steady clock.
long long MsSince(std::chrono::steady_clock::time_point start);

// Deletes path: 0 on success, -1 on failure; *ms (when given) the milliseconds it took.
int RemoveTimed(const std::string& path, long long* ms);

// RemoveTimed with the log line "remove file(PATH) result(R) time(Nms)".
void RemoveLogged(const std::string& path);

}  // namespace kavro::recording
