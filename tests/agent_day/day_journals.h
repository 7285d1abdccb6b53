// What the peers of the console wrote down during a day, read back for the checks.
//
// kavro-sim's journal: one JSON object per request ({"time", "code", "request", "result",
// "reply", "fault", ...}); "time" is when the request had arrived. The desktop host's journal:
// "yyyy-MM-dd HH:mm:ss.SSS<TAB>kind<TAB>field..." with \t, \n, \r, \\ escaped in fields. The
// driver's own notes use the same clock: local time in milliseconds, counted as if local time
// were UTC (the three sources agree as long as they run on one machine, which they do).
//
// Threads: plain values and functions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kavro::agentday {

// Local time now, in the journals' milliseconds.
int64_t LocalNowMs();
// "2025-12-22T10:15:02.118" or "2025-12-22 10:15:02.118"; -1 when text is neither.
int64_t ParseStampMs(const std::string& text);
// "10:15:02.118" for a message.
std::string FormatClock(int64_t ms);
// YYYYMMDDhhmmss and the milliseconds (17 digits): the leading digits of a call ID made then.
std::string FormatIdClock(int64_t ms);
// The whole seconds of ms as "YYYYMMDD_HHMMSS" (the record file name's parts).
std::string FormatFileStamp(int64_t ms);

// One request the simulator received.
struct CSimRequest {
    int64_t ms = -1;
    std::string code;
    std::vector<std::string> request;  // decrypted pieces; empty when it could not be read
    bool replied = false;              // a reply was sent
    std::string result;                // the reply's result code ("" without a reply)
    std::vector<std::string> reply;
    std::string fault;  // the fault mode applied, "" for none

    // Parameter n of the request by the work code's field order ("" when absent or unknown).
    std::string Param(int n) const;
    bool Accepted() const { return replied && result == "0000"; }
    // The call ID a "1013" reply gave ("" when none).
    std::string ReplyCallId() const;
};

// One line of the desktop host's journal.
struct CHostLine {
    int64_t ms = -1;
    std::string kind;
    std::vector<std::string> fields;

    std::string Field(size_t i) const { return i < fields.size() ? fields[i] : std::string(); }
};

// The lines of text read in order; a line that cannot be read goes to *bad (with its number).
std::vector<CSimRequest> ParseSimJournal(const std::string& text, std::vector<std::string>* bad);
std::vector<CHostLine> ParseHostJournal(const std::string& text, std::vector<std::string>* bad);

// The parameter numbers of a work code in the order the request sends them (after the three
// header pieces: "0000", the agent's identity, the token); empty for codes without parameters.
const std::vector<int>& ParamOrder(const std::string& code);

}  // namespace kavro::agentday
