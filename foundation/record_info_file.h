// The record information file: one per handled call end, in AUTO_RECORD_TXT_DIR, named after
// the call's start and end ("YYYYMMDD_HHMMSS__YYYYMMDD_HHMMSS.txt") and holding the record
// information text as one line without a line end.
//
// The recording sweep lists that folder from its own thread and deletes what it cannot use, so a
// file appears there only whole: it is written under a hidden temporary name that
// IsRecordInfoFileName refuses, flushed to the disk and then renamed into place. The sweep takes
// only names for which IsRecordInfoFileName holds.
#pragma once

#include <string>

#include "foundation/my_time.h"

namespace kavro::calls {

// Most bytes of a record file the sweep reads.
inline constexpr size_t kRecordLineMaxBytes = 500;

// "YYYYMMDD_HHMMSS__YYYYMMDD_HHMMSS.txt" of the two times.
std::string RecordInfoFileName(CMyTime start, CMyTime end);

// Exactly the pattern above (digits where the stamps are). Temporary names never match.
bool IsRecordInfoFileName(const std::string& name);

enum class RecordFileResult {
    kWritten,
    kNoDirectory,  // the host never delivered the folder: nothing is written at the root
    kTooFewItems,  // fewer than kRecordMinItems items: the sweep could not use the file
    kOpenFailed,   // the temporary file could not be created (error: errno)
    kWriteFailed,  // writing or flushing failed (error: errno); the temporary file is removed
    kRenameFailed  // the rename into place failed (error: errno); the temporary file is removed
};

struct RecordFileOutcome {
    RecordFileResult result = RecordFileResult::kOpenFailed;
    std::string path;         // the file's final path (also when it was not written)
    std::string content;      // what was (or would have been) written
    int error = 0;            // errno of the failed step
    size_t encodedItems = 0;  // items PathSafeItem had to change
};

// Writes text into dir under the name of start and end, replacing a file of that name. The
// content is the text with each item made path-safe (a text the console built is unchanged).
// Callable from any thread; two writers never share a temporary file.
RecordFileOutcome WriteRecordInfoFile(const std::string& dir, CMyTime start, CMyTime end,
                                      const std::string& text);

// Removes the temporary files of writers that died before their rename (older than
// olderThanSeconds; a writer of this moment is left alone). Returns how many were removed.
int RemoveStaleRecordParts(const std::string& dir, int olderThanSeconds = 60);

// Reads the record line of a file: its first line, at most kRecordLineMaxBytes bytes, with
// trailing blanks, tabs, carriage returns and line feeds removed. False (with *error = errno)
// when the file cannot be opened or read.
bool ReadRecordLine(const std::string& path, std::string* line, int* error = nullptr);

}  // namespace kavro::calls
