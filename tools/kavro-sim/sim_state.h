// The simulated KAVRO server: agents and their sessions, customers and their lists, calls,
// results and statistics, all in memory.
//
// Handle is called by the connection threads; one lock guards all state, and every request
// is served under it in one piece (requests are short, in-memory operations). Requests that
// change state (login, logout, call start, result and drop) hold it alone; the others (lists,
// counts, statistics) only read and hold it side by side.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/kavro-sim/shared_mutex.h"
#include "tools/kavro-sim/sim_data.h"

namespace kavro::sim {

struct WorkCodeInfo;

struct Reply {
    std::vector<std::string> fields;  // [0] result code, [1] message, then data fields
    std::string note;                 // a short English remark for the log

    const std::string& Result() const;
};

// A reply of only a result code and its message.
Reply CodeReply(const std::string& result, const std::string& note = {});

struct SessionSummary {
    std::string userId, serviceId, agentName, phone, since;
};

class SimState {
  public:
    static constexpr size_t kPageRows = 20;
    // The console's reply area takes 8191 hexadecimal characters: 255 blocks of plain text.
    static constexpr size_t kMaxReplyPlain = 255 * 16;

    SimState(SimData data, std::string sftpPassword);

    // Serves one complete request: its work code and its pieces (see work_codes.h).
    Reply Handle(const std::string& code, const std::vector<std::string>& pieces);

    std::vector<SessionSummary> Sessions() const;
    // Ends every session of the user ID (as an operator's forced logout); returns how many.
    int EndSessionsOf(const std::string& userId);

  private:
    struct Session {
        size_t agent = 0;
        std::string token;
        std::string phone;
        std::string since;  // YYYYMMDDhhmmss
    };
    struct CallRecord {
        size_t agent = 0;
        std::string number;
        std::string type;
        std::string started;
        bool dropped = false;
    };
    using Params = std::map<int, std::string>;

    // The requests that only read (lists, counts, statistics), under the lock held shared.
    Reply Query(const WorkCodeInfo& info, int number, const std::vector<std::string>& pieces) const;
    Reply Login(const std::vector<std::string>& pieces);
    Reply Logout(const std::vector<std::string>& pieces);
    // Checks identity and token of a work request; on success *agent is the caller.
    bool Authorize(const std::vector<std::string>& pieces, size_t* agent, Reply* refusal) const;

    Reply ConsultCodes() const;
    Reply PreviewTitles() const;
    Reply PreviewList(const Params& p) const;
    Reply StateList(const std::string& code, const Params& p) const;
    Reply CompletedTitles(const Params& p) const;
    Reply CallHistory(const Params& p) const;
    Reply InformationQuery(const Params& p) const;
    Reply CallStart(size_t agent, const Params& p);
    Reply CallResult(size_t agent, const Params& p);
    Reply CallDrop(size_t agent, const Params& p);
    Reply ResultCount(size_t agent) const;
    Reply Statistics(size_t agent) const;

    // Rows after paging by key (P1) and direction (P3); empty with *bad set for a direction
    // the protocol does not know.
    std::vector<const Customer*> Page(const std::vector<const Customer*>& candidates,
                                      const std::string& key, const std::string& direction,
                                      bool* bad) const;
    Reply ListReply(std::vector<std::string> rows) const;
    std::string CodeText(const std::vector<CodeCaption>& table, const std::string& code) const;
    const CodeCaption* FindConsult(const std::string& code) const;
    bool IsKnownResult(const std::string& code) const;
    Customer* FindCustomer(const std::string& key);
    const Customer* FindCustomer(const std::string& key) const;
    std::string CountsField(size_t agent) const;
    void Count(size_t agent, StatKind kind);
    std::string NewCallId();
    std::string NewToken() const;

    mutable WriterFirstMutex m_mutex;
    // Everything below is guarded by m_mutex (written only under it held alone).
    SimData m_data;
    std::string m_sftpPassword;
    std::map<size_t, Session> m_sessions;                 // by agent index
    std::map<std::string, CallRecord> m_calls;            // by call ID
    std::map<size_t, std::map<StatKind, long>> m_counts;  // by agent index
    std::map<size_t, long> m_resultCounts;                // registrations per agent
    std::string m_lastCallSecond;
    int m_callSequence = 0;
    int m_newCustomers = 0;
};

}  // namespace kavro::sim
