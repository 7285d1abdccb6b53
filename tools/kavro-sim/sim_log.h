// Log lines of the simulator on stderr: one time-stamped English line per event.
//
// Secrets (passwords, tokens, keys) are never passed here; callers mask them first.
#pragma once

#include <cstdio>
#include <string>

namespace kavro::sim {

// Writes "kavro-sim HH:MM:SS.mmm <text>" to stderr (or the log file); callable from any
// thread.
void SimLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the lines to file (appended, kept open) instead of stderr; call before any thread
// logs. Marks the start in the file with the full date, since lines carry the time only.
void SetSimLogFile(FILE* file);

// Silences SimLog (for unit tests that exercise error paths on purpose).
void SetSimLogQuiet(bool quiet);

// Local time now as "YYYYMMDDhhmmss" and with milliseconds as "YYYY-MM-DDThh:mm:ss.mmm".
std::string LocalStamp14();
std::string LocalIsoMillis();

}  // namespace kavro::sim
