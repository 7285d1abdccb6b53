// Error reports of given-up calls whose own upload failed.
//
// When the error accounting gives a call up it uploads the call's error log and removes the
// call's files. That upload often fails too (the give-up usually follows repeated failed
// uploads), and the report would be lost. Instead the error log stays in M4A_TXT_DIR and a note
// beside the count files remembers it:
//   ERR_TXT_DIR/.unsent-<local name>   "YYYYMMDDHHMMSS" (the give-up), a line feed, the record
//                                      line (the local name may be shortened, the remote one is
//                                      not; see call_file_names.h)
// written durably. Each sweep pass gives one kept report (in turn, when there are several) one
// upload attempt; once it succeeds the error log and the note go. A report older than the
// retention of the application logs (7 whole days) is dropped with its error log.
//
// Runs on the sweep thread; the user's delete-error-logs command may remove the files at any
// time, which every step tolerates.
#pragma once

#include <string>

#include "foundation/my_time.h"

class SFTPClient;

namespace kavro::recording {

inline constexpr char kUnsentNotePrefix[] = ".unsent-";
inline constexpr int kUnsentReportDays = 7;

// Notes the error log of recordLine for a later upload. False (logged by the caller) when the
// note could not be written.
bool KeepUnsentReport(const std::string& recordLine, CMyTime when);

struct CUnsentPass {
    int nKept = 0;  // reports waiting after this pass
    bool bAttempted = false;
    bool bSent = false;
    int nDropped = 0;  // older than the retention, or their error log is gone
};

// One pass's turn: drops what is too old or gone, then tries one report.
CUnsentPass RetryUnsentReports(SFTPClient& client, CMyTime now);

}  // namespace kavro::recording
