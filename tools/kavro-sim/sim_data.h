// The seeded data set of the simulator, as read from its data file (see README.md).
#pragma once

#include <string>
#include <vector>

namespace kavro::sim {

struct AgentRecord {
    std::string userId;
    std::string serviceId;
    std::string agentName;
    std::string passwordHash;  // "sha256$SALT$HEX"; the password itself is never stored
};

// A call result ("1" 통화성공) or consult code ("0000" 통화완료) with its caption.
struct CodeCaption {
    std::string code;
    std::string caption;
    bool prospect = false;  // consult codes only: a customer left with it is a prospect
};

struct HistoryEntry {
    std::string time;  // YYYYMMDDhhmmss
    std::string agentName;
    std::string resultCode;
    std::string consultCode;
    std::string memo;
    std::string reservation;  // YYYYMMDDhhmmss, only for consult "0006"
    std::string callId;       // empty for seeded entries
};

struct Customer {
    std::string key;
    std::string title;
    std::string phone;  // digits
    std::string fields[4];
    std::vector<HistoryEntry> history;  // oldest first
};

// Statistic counters that a reply can carry, and the events that move them.
enum class StatKind {
    kCalls,        // "1013" of an outbound call
    kInbound,      // "1013" of an inbound call (call type "6")
    kRegistered,   // every accepted "1014"
    kSuccess,      // "1014" with call result "1"
    kWrongNumber,  // call result "2"
    kNoAnswer,     // call result "3"
    kBusy,         // call result "4"
    kOther,        // any other call result
    kCompleted,    // call result "1" with consult "0000"
    kReservation,  // consult "0006"
    kRecall,       // consult "0001"
    kProspect,     // a consult code marked prospect
    kDropped,      // every accepted "1015"
};

struct StatCounter {
    StatKind kind;
    std::string name;
    long base = 0;
};

struct ServerSettings {
    std::string sftpAddress = "127.0.0.1";
    std::string sftpPort = "22";
    std::string sftpDirectory = "/upload";
    std::string sftpAccount = "kavro";
    std::string useRecord = "1";
    std::string noAnswerTime = "40";
    long resultCount = 0;
    std::string newCustomerTitle = "직접등록";
};

struct SimData {
    ServerSettings server;
    std::vector<AgentRecord> agents;
    std::vector<CodeCaption> callResults;
    std::vector<CodeCaption> consultCodes;
    std::vector<StatCounter> statistics;             // reply order
    std::vector<Customer> customers;                 // ascending by key
    std::vector<std::vector<std::string>> infoRows;  // extra information-query rows, 13 columns
};

// Reads a data file; on failure the error names the file and the line.
bool LoadDataFile(const std::string& path, SimData* data, std::string* error);

// Parses the text of a data file; source names it in error messages.
bool ParseDataText(const std::string& text, const std::string& source, SimData* data,
                   std::string* error);

// The name used for a statistic kind in the data file ("calls", "no_answer", ...).
const char* StatKindName(StatKind kind);

}  // namespace kavro::sim
