// Upload error accounting of the recording sweep: one error log and one error count file per
// call, retries spaced out by the wait table of error_count_file.h, and the give-up that uploads
// the error log and takes the call out of the queue.
//
// Files, all named after the call's record line L (the first line of its record information
// file; a line too long for a file name is shortened, see call_file_names.h):
//   M4A_TXT_DIR/L.m4atxt.err  error log, one line appended per reported error
//   ERR_TXT_DIR/L             error count file, replaced atomically
//
// Runs on the sweep thread; the user's delete-error-logs command may remove the same files at
// any time, which every step here tolerates.
#pragma once

#include <string>

#include "foundation/my_time.h"

class SFTPClient;

enum class ERecordErrorType {
    kRetry = 0,   // metadata file not written or an upload failed: counted and retried
    kGiveUp = 1,  // connected call without a recording: given up at once
};

// Records one failure of the call whose record line is recordLine. message is written to the
// error log ("unknown" when empty); recordPath is its record information file; countText is the
// count the retry gate read (CRetryGate::strCountText), empty when there was none. A type-0
// failure with a stored count above 3, and every type-1 failure, upload the error log through
// client and then delete the error log, the record information file and the count file.
void ReportRecordError(SFTPClient& client, int errType, const std::string& recordLine,
                       const std::string& message, const std::string& recordPath,
                       const std::string& countText);

enum class ERetryGate {
    kNoCountFile,  // no earlier failure: attempt
    kUnreadable,   // the count file exists but cannot be read: skip this pass, not decided
    kHoldBack,     // its wait has not run out: decided for this pass, not attempted
    kAttempt,      // its wait has run out (or the file carries no usable wait): attempt
};

struct CRetryGate {
    ERetryGate eGate = ERetryGate::kNoCountFile;
    std::string strCountText;  // the stored count text, for ReportRecordError
    std::string strCountPath;  // ERR_TXT_DIR/L
};

// The sweep's retry gate for one record line, with its log lines. A count file that is empty or
// has no "/" never holds back. A count that is not a whole number waits as count 0, a count
// above 4 waits as count 4. A failure date of fewer than 8 digits, one that is not made of
// digits, or one in the future (the phone's clock went back) is not usable: the file is
// attempted now and the next failure writes a fresh date. now is the moment of the sweep pass
// (read once per pass).
CRetryGate CheckRetryGate(const std::string& recordLine, CMyTime now = CMyTime());
