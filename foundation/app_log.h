// The application's daily journal.
//
// One time-stamped line per call, appended to LOG_TXT_DIR/YYYYMMDD_<phone number>.log. The
// day's file is kept open between lines and written with one write() per whole line, so a
// crash loses no line already logged; it is opened again when the date, the folder or the phone
// number changes the path, when the file at the path is no longer the one held open (deleted or
// replaced, as the log maintenance does under g_LogMutex), and after a failed write. Callable
// from any thread, also before the host has delivered the log directory (the line is then lost
// and a debug line names the path).
//
// A write that fails (a full disk, a file-size limit, an I/O error) loses its line, leaves no
// part of it in the file, and is said once: a debug line and the AppLogHooks entry
// WriteFailed (a toast in the product). It is said again only after a write has succeeded
// meanwhile.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "foundation/seam.h"

// Held for every open, append and close of the day's log, and by whoever reads, moves or
// deletes log files.
extern std::mutex g_LogMutex;

void AddLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text as one line verbatim, never interpreting it as a format.
void AddLogText(const std::string& text);

// The file that a line written now goes to.
std::string CurrentLogFilePath();

namespace kavro::foundation {

// Who hears that the day's log could not be written; installed in app/features.cpp.
struct CAppLogHooks {
    // The file and the errno of the failed write. Called on the logging thread with no lock
    // held; it may log (that line is not reported again while the failure lasts).
    std::function<void(const std::string& path, int error)> WriteFailed;
};

kavro::foundation::CSeam<CAppLogHooks>& AppLogHooks();

}  // namespace kavro::foundation
