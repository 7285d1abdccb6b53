// Everything known about one played day, as the checks read it: the calls the phone had (from
// the host's journal), the requests the server received, what the agent did and saw (the
// driver's notes), the record information files left in the data folder, and the customers of
// the simulator's data.
//
// How a request is tied to a call. The phone's calls come from the host's journal in order:
// "call" (SendCall: the dialled number and the record information text, whose item 5 is the
// call ID the console took from the "1013" reply), "call-rejected" (a busy phone), "incoming"
// with "answered" and "inbound-file" (the text with the console's 20-digit inbound call ID),
// "drop" (the console's DropCall), "call-end", and "end-report" (each DisconnectCall the
// console was given, reported while phone-state events were on). A call's ID is item 5 of its
// text. A "1015" belongs to a call whose end was reported before it; a "1014" to the last call
// made with its customer (an outbound call's item 10 is the customer's key; an inbound call is
// known by the caller's number).
//
// Threads: plain values and functions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/agent_day/day_journals.h"

namespace kavro::agentday {

// One call on the phone.
struct CPhoneCall {
    size_t index = 0;       // in the day's order, from 0
    bool outbound = true;   // SendCall (else an incoming call)
    bool rejected = false;  // the phone refused SendCall (busy); it ends at once
    std::string number;     // dialled, or as the phone reported the caller
    std::string text;       // SendCall's first argument, or the inbound file
    int64_t startMs = -1;
    int64_t answeredMs = -1;     // -1: never answered
    int64_t endMs = -1;          // -1: still on the phone at the end of the day
    int64_t consoleDropMs = -1;  // the console's DropCall while the call was on, -1: none
    std::string endReason;       // the host's call-end reason, "rejected" for a refused call
    struct CReport {
        int64_t ms;
        std::string text;
    };
    std::vector<CReport> reports;  // the console was told of its end (DisconnectCall)
    // The console was told of the call when it began: it dialled it, or the phone reported the
    // incoming number (phone-state events were on).
    bool heardStart = true;

    bool Answered() const { return answeredMs >= 0; }
    // Item 5 of the text ("" when it has fewer items).
    std::string CallId() const;
    // Item 7 of an incoming call's text: the caller's number as the console wrote it, empty when
    // it never knew it (the call rang before the session) or gave the call no text.
    std::string ConsoleCaller() const;
    // Item 10 of an outbound text: the customer's key ("0" for none), "" otherwise.
    std::string Key() const;
    // The digits of the number without the two-number decoration of the SIM operator 45005
    // (leading "*281" or "281"), the way the customer panel shows it.
    std::string PlainNumber() const;
};

// A call end the host reported with no call behind it (its "disconnect" command).
struct CStrayReport {
    int64_t ms;
    std::string text;
};

struct CPhoneDay {
    std::vector<CPhoneCall> calls;
    std::vector<CStrayReport> strays;
};

CPhoneDay ReadPhoneDay(const std::vector<CHostLine>& lines);

// Whether the console has been told of what the phone did last: the last call's start (while
// it is on) or its end. A call the phone had while phone-state events were off, or an incoming
// call that was missed (the host reports no end for it), leaves the console without the news.
bool ConsoleKnowsThePhone(const CPhoneDay& day);

// The digits of text, in order (how the console reads a number off its panel).
std::string Digits(const std::string& text);

// The items of a record information text (split at "__", nothing trimmed).
std::vector<std::string> RecordItems(const std::string& text);

// What the driver did and saw, as far as the checks need it.
enum class EAgentAct {
    kDial,             // the call button reached while it offered to dial
    kHangUp,           // the call button reached while it offered to hang up
    kRegister,         // the register button, or a confirm box's OK that registers
    kQuickResult,      // 1113 (result "3.무응답") or 1114 (the result shown)
    kLogout,           // the logout confirmed
    kMemo,             // a memo typed, or taken from a history row
    kRecallSearch,     // the recall search started with its filters
    kQuiet,            // everything was found quiet (a settle that reached it)
    kPickCustomer,     // a row of a customer list (its own rule: a new key empties the call ID)
    kPickInformation,  // a row of the information query (names the customer, keeps the call ID)
};

struct CAgentNote {
    int64_t ms = 0;
    size_t event = 0;  // index of the event in the sequence
    EAgentAct act = EAgentAct::kQuiet;
    std::string number;                // digits of the customer panel's number then
    std::string result;                // kRegister, kQuickResult: the result field then
    std::string consult;               // and the consult result field
    std::string memo;                  // kMemo
    std::vector<std::string> filters;  // kRecallSearch: from, to, number, fields 1-4
    // kHangUp: a call was on the phone (not idle) when the agent tapped: the tap came after
    // its dial, also when both fall in the same millisecond.
    bool phoneBusy = false;
};

const char* ActName(EAgentAct act);

// A customer of the simulator's data: the customers and the extra information rows.
struct CCustomer {
    std::string key;
    std::string phone;
    std::string fields[4];
};
// The customers of a kavro-sim data file's [customers] and [info] sections, by key.
std::map<std::string, CCustomer> ReadCustomers(const std::string& dataText);

// A record information file of the data folder.
struct CRecordFile {
    std::string name;
    std::string content;
};

// A fault the driver saw while it played (a screen that disagrees with the phone, a wait that
// did not end); checked live, reported with the rest.
struct CViolation {
    std::string invariant;
    std::string detail;
};

struct CDayRecord {
    CPhoneDay phone;
    std::vector<CSimRequest> requests;  // in journal order (arrival order)
    std::vector<CAgentNote> notes;      // in time order
    std::vector<CRecordFile> recordFiles;
    std::map<std::string, CCustomer> customers;
    std::vector<CViolation> live;         // found while playing
    std::vector<std::string> unreadable;  // journal lines that could not be read
    // When the application was ended by a "close" event (-1: the day wound down): call ends
    // reported later met no console.
    int64_t closedMs = -1;
};

}  // namespace kavro::agentday
