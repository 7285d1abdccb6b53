// Calls and their results on the simulated server: call IDs, registrations, dropped calls,
// result counts and statistics.
#include <algorithm>
#include <cstdio>

#include "tools/kavro-sim/customer_view.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/sim_state.h"
#include "tools/kavro-sim/text_util.h"
#include "tools/kavro-sim/work_codes.h"

namespace kavro::sim {

namespace {

// Absent and empty parameters come back alike, so the handlers below detect missing input by
// testing for an empty string.
std::string Param(const std::map<int, std::string>& p, int n) {
    auto it = p.find(n);
    return it == p.end() ? std::string() : it->second;
}

}  // namespace

// The first event of an agent creates its counter at zero, so no counters have to be set up
// beforehand.
void SimState::Count(size_t agent, StatKind kind) {
    ++m_counts[agent][kind];
}

// Each value is the configured base plus what Count added for this agent, in the order of
// m_data.statistics: bases 10 and 0 with three events of the first kind give "13^0". The lookups
// use find because the method is const; an agent without events gets the bare bases. Kinds not
// listed in m_data.statistics are counted but do not appear.
std::string SimState::CountsField(size_t agent) const {
    std::vector<std::string> values;
    auto agentCounts = m_counts.find(agent);
    for (const StatCounter& stat : m_data.statistics) {
        long value = stat.base;
        if (agentCounts != m_counts.end()) {
            auto it = agentCounts->second.find(stat.kind);
            if (it != agentCounts->second.end()) {
                value += it->second;
            }
        }
        values.push_back(std::to_string(value));
    }
    return Join(values, "^");
}

// YYYYMMDDhhmmss of now and a six-digit sequence number within that second.
std::string SimState::NewCallId() {
    const std::string second = LocalStamp14();
    // A new second restarts the numbering, so its first ID ends in 000000 and the next in 000001.
    if (second != m_lastCallSecond) {
        m_lastCallSecond = second;
        m_callSequence = 0;
    }
    std::string id;
    // An ID can already be taken because an inbound call may have brought the same one, hence the
    // loop. It gives up once the sequence reaches 1000000, and the ID returned then may still be
    // in use; CallStart therefore checks it again.
    do {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06d", m_callSequence++ % 1000000);
        id = second + suffix;
    } while (m_calls.count(id) != 0 && m_callSequence < 1000000);
    return id;
}

// The call is stored and counted only after number and ID have passed, so a refused start leaves
// m_calls and the statistics as they were.
Reply SimState::CallStart(size_t agent, const Params& p) {
    const std::string number = DigitsOf(Param(p, 6));
    if (number.empty()) {
        return CodeReply("9925", "no telephone number to call");
    }
    std::string id = Param(p, 16);  // an inbound call brings the ID the console made
    if (!id.empty()) {
        // Storing under an existing ID would overwrite the earlier call's record, including its
        // dropped flag.
        if (m_calls.count(id) != 0) {
            return CodeReply("9925", "call ID " + id + " is already in use");
        }
    } else {
        id = NewCallId();
        if (m_calls.count(id) != 0) {
            return CodeReply("9925", "no free call ID in this second");
        }
    }
    const std::string type = Param(p, 15);
    m_calls[id] = CallRecord{agent, number, type, LocalStamp14(), false};
    // Exactly one counter moves: type "6" is inbound, and any other type, even an empty one,
    // counts as an outbound call.
    Count(agent, type == "6" ? StatKind::kInbound : StatKind::kCalls);
    return Reply{{"0000", ResultMessage("0000"), id}, "call " + id + " type " + type};
}

// Every check that can refuse the request comes before the first change to a customer, so a
// refused registration leaves customers, history and counters untouched. Keep new checks above the
// creation of the customer. The reply carries the agent's counters with this registration already
// included.
Reply SimState::CallResult(size_t agent, const Params& p) {
    const std::string key = Param(p, 1);
    const std::string result = Param(p, 11);
    const std::string consult = Param(p, 12);
    const std::string reservation = DigitsOf(Param(p, 4));
    if (!IsKnownResult(result)) {
        return CodeReply("9901", "unknown call result '" + result + "'");
    }
    // A registration without a consult code is allowed and leaves consultCode null, which the
    // prospect test further down has to respect.
    const CodeCaption* consultCode = consult.empty() ? nullptr : FindConsult(consult);
    if (!consult.empty() && consultCode == nullptr) {
        return CodeReply("9901", "unknown consult code '" + consult + "'");
    }
    // The reservation was reduced to its digits above, so a date-time sent with punctuation is
    // accepted as long as the digits form a valid one.
    if (consult == "0006" && !IsDateTime14(reservation)) {
        return CodeReply("9901", "call reservation without a valid date-time");
    }
    Customer* customer = nullptr;
    bool created = false;
    if (key.empty()) {
        // A number the agent typed in: the registration creates the customer.
        const std::string number = DigitsOf(Param(p, 6));
        if (number.empty()) {
            return CodeReply("9901", "new customer without a telephone number");
        }
        Customer fresh;
        char buffer[16];
        // The counter is raised before use, so the first customer created gets the key "N00001".
        std::snprintf(buffer, sizeof buffer, "N%05d", ++m_newCustomers);
        fresh.key = buffer;
        fresh.title = m_data.server.newCustomerTitle;
        fresh.phone = number;
        // The customers must stay ascending by key because the paging of the list queries searches
        // them by bisection. Inserting can move the other customers in memory, so the pointer is
        // taken from the insert result and no older pointer into the vector may be used
        // afterwards.
        auto at =
            std::lower_bound(m_data.customers.begin(), m_data.customers.end(), fresh.key,
                             [](const Customer& c, const std::string& k) { return c.key < k; });
        customer = &*m_data.customers.insert(at, std::move(fresh));
        created = true;
    } else {
        customer = FindCustomer(key);
        if (customer == nullptr) {
            return CodeReply("9926", "unknown customer key " + key);
        }
    }
    std::string note = created ? "new customer " + customer->key : "customer " + customer->key;
    for (int i = 0; i < 4; ++i) {
        // Parameters 7 to 10 fill fields 0 to 3. An empty value keeps what is stored, so a
        // registration can change a field but not clear it.
        std::string value = Param(p, 7 + i);
        // The text is changed in place before it is stored, because the list queries later join
        // these fields into rows with "^" and a stray separator would shift the columns.
        if (SanitizeClientText(&value)) {
            note += ", separators removed from field " + std::to_string(i + 1);
        }
        if (!value.empty()) {
            customer->fields[i] = value;
        }
    }
    HistoryEntry entry;
    entry.time = LocalStamp14();
    entry.agentName = m_data.agents[agent].agentName;
    entry.resultCode = result;
    entry.consultCode = consult;
    entry.memo = Param(p, 13);
    if (SanitizeClientText(&entry.memo)) {
        note += ", separators removed from the memo";
    }
    // A date-time sent with any other consult code is ignored rather than stored.
    entry.reservation = consult == "0006" ? reservation : "";
    entry.callId = Param(p, 16);
    // IsCompleted below is given the customer and not this entry, so the entry has to be in the
    // history by then.
    customer->history.push_back(entry);

    // One registration moves several counters: result "1" with consult "0006" raises registered,
    // success and reservation.
    Count(agent, StatKind::kRegistered);
    if (result == "1") {
        Count(agent, StatKind::kSuccess);
    } else if (result == "2") {
        Count(agent, StatKind::kWrongNumber);
    } else if (result == "3") {
        Count(agent, StatKind::kNoAnswer);
    } else if (result == "4") {
        Count(agent, StatKind::kBusy);
    } else {
        Count(agent, StatKind::kOther);
    }
    if (IsCompleted(*customer)) {
        Count(agent, StatKind::kCompleted);
    }
    // At most one of these counters moves. A code marked prospect that is also "0006" or "0001"
    // counts as reservation or recall only.
    if (consult == "0006") {
        Count(agent, StatKind::kReservation);
    } else if (consult == "0001") {
        Count(agent, StatKind::kRecall);
    } else if (consultCode != nullptr && consultCode->prospect) {
        Count(agent, StatKind::kProspect);
    }
    // This tally is kept apart from the statistics and feeds ResultCount.
    ++m_resultCounts[agent];
    note += ", result " + result + "/" + consult;
    return Reply{{"0000", ResultMessage("0000"), CountsField(agent)}, note};
}

// A drop with an ID that CallStart never stored is still accepted and counted; only the note tells
// the difference. Repeating a drop for the same ID counts again, because the dropped flag is set
// here but not consulted.
Reply SimState::CallDrop(size_t agent, const Params& p) {
    const std::string id = Param(p, 16);
    if (id.empty()) {
        return CodeReply("9901", "dropped call without a call ID");
    }
    std::string note = "call " + id;
    auto it = m_calls.find(id);
    if (it == m_calls.end()) {
        note += " (not started here)";
    } else {
        it->second.dropped = true;
    }
    Count(agent, StatKind::kDropped);
    return Reply{{"0000", ResultMessage("0000"), CountsField(agent)}, note};
}

// The configured start value is common to all agents, and the agent's own accepted registrations
// are added: 5 configured and 2 registered give "7".
Reply SimState::ResultCount(size_t agent) const {
    auto it = m_resultCounts.find(agent);
    const long count = m_data.server.resultCount + (it == m_resultCounts.end() ? 0 : it->second);
    return Reply{{"0000", ResultMessage("0000"), std::to_string(count)},
                 "result count " + std::to_string(count)};
}

Reply SimState::Statistics(size_t agent) const {
    // With no counters configured there is nothing to list, so the agent gets the no-data code
    // instead of a success reply.
    if (m_data.statistics.empty()) {
        return CodeReply("9907", "no statistics defined");
    }
    return Reply{{"0000", ResultMessage("0000"), CountsField(agent)}, "statistics"};
}

}  // namespace kavro::sim
