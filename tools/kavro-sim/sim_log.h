// Log lines of the simulator on stderr: one time-stamped English line per event.
//
// Secrets (passwords, tokens, keys) are never passed here; callers mask them first.
#pragma once

#include <string>

namespace kavro::sim {

// Writes "kavro-sim HH:MM:SS.mmm <text>" to stderr; callable from any thread.
void SimLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Silences SimLog (for unit tests that exercise error paths on purpose).
void SetSimLogQuiet(bool quiet);

// Local time now as "YYYYMMDDhhmmss" and with milliseconds as "YYYY-MM-DDThh:mm:ss.mmm".
std::string LocalStamp14();
std::string LocalIsoMillis();

}  // namespace kavro::sim
