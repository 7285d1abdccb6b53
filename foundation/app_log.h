// The application's daily journal.
//
// One time-stamped line per call, appended to LOG_TXT_DIR/YYYYMMDD_<phone number>.log. The file
// is opened and closed for every line under g_LogMutex, so the log upload can move or delete a
// finished file whenever it holds the same lock. Callable from any thread, also before the host
// has delivered the log directory (the line is then lost and a debug line names the path).
#pragma once

#include <mutex>
#include <string>

extern std::mutex g_LogMutex;

void AddLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text as one line verbatim, never interpreting it as a format.
void AddLogText(const std::string& text);

// The file that a line written now goes to.
std::string CurrentLogFilePath();
