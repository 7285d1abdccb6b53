// Pairing a record information file with the phone's recording of the same call, and the rules
// the sweep applies to one call: its times from the record file's name, the recordings' stamps,
// the connected rule and the remote name.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "foundation/my_time.h"
#include "foundation/record_info.h"

namespace kavro::recording {

// The call's start and end from a record file's path ("…/YYYYMMDD_HHMMSS__YYYYMMDD_HHMMSS.txt").
// Both start as now; a date is applied only when it has exactly 8 digits, a time only when it has
// at least 4 (HHMM, seconds from characters 5 and 6 when they are there). False when path holds
// no "/" (no name to read).
struct CRecordTimes {
    CMyTime start;
    CMyTime end;
};
bool RecordFileTimes(const std::string& path, const CMyTime& now, CRecordTimes* times);

// YYMMDDHHMMSS of a time as a number (the year's last two digits first), from its fields as they
// stand (not normalised).
int64_t RecordStamp(const CMyTime& time);

// The calendar seconds of a time's fields (normalised by the local-time conversion, as
// CMyTime's intervals are), leaving the value itself unchanged.
time_t CalendarSeconds(const CMyTime& time);

// CalendarSeconds for many times near one moment (a pass's calls near its clock reading): the
// fields are read as a date and time of the zone's offset at that moment, and the result is
// kept only if the local-time conversion gives the same fields back (one conversion instead of
// the search of mktime); otherwise, across a change of offset, CalendarSeconds decides.
class CLocalSeconds {
  public:
    // now and its calendar seconds.
    CLocalSeconds(const CMyTime& now, time_t nowSeconds);
    time_t Of(const CMyTime& time) const;

  private:
    int64_t m_nOffset = 0;  // local fields read as UTC, minus the calendar seconds
};

// A recording's stamp: the 13 characters that end just before the last "." of its path
// (YYMMDD_HHMMSS), without the 7th, read as 12 digits. False when the path has no "/", no "."
// after its last "/", fewer than 13 characters before that ".", or anything but digits there:
// such a recording never pairs with a call.
bool RecordingStamp(const std::string& path, int64_t* stamp);

// The recordings of one pass, searchable by stamp. FindFirst gives the recording that comes
// first in listing order among those whose stamp lies in [low, high] (both ends included) and
// that were not dropped; the stamps are sorted once with their list positions, so a search costs
// the logarithm of the list plus the recordings inside the range.
//
// A pass knows the span of all its calls before it pairs any: built for [from, to], the index
// keeps only the stamps inside it (a recording outside cannot pair with any call of the pass),
// so months of older recordings cost a reading of their stamps and no sorting.
class CRecordingIndex {
  public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    explicit CRecordingIndex(const std::vector<std::string>& recordings, int64_t from = 0,
                             int64_t to = INT64_MAX);

    size_t FindFirst(int64_t low, int64_t high) const;
    // No later record file of the pass may pair with it.
    void Drop(size_t index);
    bool Dropped(size_t index) const { return index < m_dropped.size() && m_dropped[index]; }

  private:
    std::vector<std::pair<int64_t, size_t>> m_sorted;  // (stamp, list position), by stamp
    std::vector<bool> m_dropped;                       // by list position
};

// "connected_fail" below 0, "connected_ok" above 3, else "connected_no".
const char* CallLogStatus(int result);

// A call counts as connected when the call log gives at least 4 seconds, or gives nothing (0 or
// a failed look-up) and the call lasted at least 4 seconds by the console's own clock. 1 to 3
// seconds in the call log is never connected.
bool IsConnectedCall(int callLogResult, int callSeconds);

// The remote base name of a call's files: the record line, except that a customer number ending
// in "#" is written as "77" and the number without its last two characters.
std::string RemoteBaseName(const kavro::calls::RecordLine& line);

// Why a record line cannot name files (empty when it can): fewer than 8 items or a path in it.
// Its length is no reason: a line too long for a local file name gets a shortened local name
// (call_file_names.h), the remote names keep it whole.
std::string RefusedRecordLine(const kavro::calls::RecordLine& line);

}  // namespace kavro::recording
