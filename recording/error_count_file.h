// The error count file of one call: "<count>/<YYYYMMDD><HHMMSS>" (no line end), the number of
// failed upload attempts less one and the moment of the latest failure. It lives in ERR_TXT_DIR
// under the call's record line and is read back by the retry gate (record_error.h).
#pragma once

#include <string>

#include "foundation/my_time.h"

// One count file's first line, read as the retry gate reads it.
struct CErrorCountLine {
    bool bHasSlash = false;    // false: the line is empty or has no "/" (never holds back)
    std::string strCountText;  // text before the first "/" (empty without a "/")
    bool bCountValid = false;  // strCountText is a whole number >= 0
    int nCount = 0;            // its value, capped at 1000000; 0 when not valid
    std::string strDate;       // the 8 characters after "/" (empty when fewer)
    std::string strTime;       // the up to 6 characters after the date
};

CErrorCountLine ParseErrorCountLine(const std::string& line);

// Minutes to wait after the latest failure before the next attempt, by stored count:
// 0 → 1, 1 → 60, 2 → 180, 3 → 360, 4 → 720. A count above 4 keeps the longest wait (the next
// failure gives up anyway); a count that is not a valid number waits as count 0.
int RetryWaitMinutes(const CErrorCountLine& line);

// The count that the next failure writes is this plus one: -1 for an empty or damaged count
// text (counting starts again at 0), otherwise its value.
int StoredCountForNextFailure(const std::string& countText);

// Replaces the count file at path with "<count>/<date><time>" of when. The text goes to a
// temporary file in the same folder, is flushed to the disk and renamed over path, so a crash
// leaves either the old count or the new one, never an empty or half one.
bool WriteErrorCountFile(const std::string& path, int count, CMyTime& when, std::string* error);
