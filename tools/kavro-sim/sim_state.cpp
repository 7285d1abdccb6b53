/*
 * Checks the shape of each request before taking the lock, then serves it either alone (login,
 * logout and the call requests) or side by side with other readers. A login stores a session under
 * the agent's index and hands out a token. Later requests bring that token back with the agent's
 * identity, and Authorize turns the pair into the index. Refusals are ordinary replies with a 99xx
 * code. Login, Logout, Query and Authorize take no lock themselves and count on Handle to hold it.
 */
#include "tools/kavro-sim/sim_state.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "tools/kavro-sim/password_hash.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/work_codes.h"

namespace kavro::sim {

namespace {

// Equal texts, compared without stopping at the first difference (tokens are secrets).
bool SameSecret(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first. Two empty texts do not
    // match: a request without a token can never fit a session.
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

const std::string& Reply::Result() const {
    static const std::string kEmpty;
    return fields.empty() ? kEmpty : fields[0];
}

Reply CodeReply(const std::string& result, const std::string& note) {
    return Reply{{result, ResultMessage(result)}, note};
}

SimState::SimState(SimData data, std::string sftpPassword)
    : m_data(std::move(data)), m_sftpPassword(std::move(sftpPassword)) {}

Reply SimState::Handle(const std::string& code, const std::vector<std::string>& pieces) {
    const WorkCodeInfo* info = FindWorkCode(code);
    if (info == nullptr) {
        return CodeReply("9900", "unknown work code");
    }
    // n separators give n + 1 pieces, so a form with 7 needs at least 8. Login, Logout and
    // Authorize index pieces by fixed numbers and depend on this test.
    if (pieces.size() < static_cast<size_t>(info->ampersands) + 1) {
        return CodeReply("9901", "request has too few fields");
    }
    if (pieces[0] != "0000") {
        return CodeReply("9901", "request does not begin with 0000");
    }
    const int number = std::stoi(code);
    switch (number) {
        case 1001: {
            std::unique_lock<WriterFirstMutex> lock(m_mutex);
            return Login(pieces);
        }
        case 1002: {
            std::unique_lock<WriterFirstMutex> lock(m_mutex);
            return Logout(pieces);
        }
        // Authorize runs under the same exclusive lock as the change that follows, so no logout or
        // forced end can remove the session between the two.
        case 1013:
        case 1014:
        case 1015: {
            std::unique_lock<WriterFirstMutex> lock(m_mutex);
            size_t agent = 0;
            Reply refusal;
            if (!Authorize(pieces, &agent, &refusal)) {
                return refusal;
            }
            const Params p = ParamsOf(*info, pieces);
            return number == 1013   ? CallStart(agent, p)
                   : number == 1014 ? CallResult(agent, p)
                                    : CallDrop(agent, p);
        }
        // Query is const and runs under the shared lock: a new work code that changes state needs
        // a case of its own above.
        default: {
            std::shared_lock<WriterFirstMutex> lock(m_mutex);
            return Query(*info, number, pieces);
        }
    }
}

Reply SimState::Query(const WorkCodeInfo& info, int number,
                      const std::vector<std::string>& pieces) const {
    size_t agent = 0;
    Reply refusal;
    if (!Authorize(pieces, &agent, &refusal)) {
        return refusal;
    }
    const Params p = ParamsOf(info, pieces);
    switch (number) {
        case 1003:
            return ConsultCodes();
        case 1004:
            return PreviewTitles();
        case 1005:
            return PreviewList(p);
        case 1006:
        case 1007:
        case 1008:
        case 1010:
            return StateList(std::to_string(number), p);
        case 1009:
            return CompletedTitles(p);
        case 1011:
            return CallHistory(p);
        case 1012:
            return InformationQuery(p);
        case 1016:
            return ResultCount(agent);
        case 1017:
            return Statistics(agent);
        default:
            break;
    }
    return CodeReply("9900", "work code without a handler");
}

// The tests go from user ID to agent to password to open session, and the first that fails decides
// the code. An open session is therefore reported only to a caller with the right password.
Reply SimState::Login(const std::vector<std::string>& pieces) {
    const std::string& user = pieces[1];
    const std::string& service = pieces[2];
    const std::string& name = pieces[3];
    const auto& agents = m_data.agents;
    const bool knownUser = std::any_of(agents.begin(), agents.end(),
                                       [&](const AgentRecord& a) { return a.userId == user; });
    if (!knownUser) {
        return CodeReply("9916", "unknown user ID");
    }
    // agents.size() stands for not found. The loop runs on after a match, so of duplicate records
    // the last counts; Logout searches the same way and arrives at the same index.
    size_t index = agents.size();
    for (size_t i = 0; i < agents.size(); ++i) {
        if (agents[i].userId == user && agents[i].serviceId == service &&
            agents[i].agentName == name) {
            index = i;
        }
    }
    if (index == agents.size()) {
        return CodeReply("9919", "no such agent under this user ID");
    }
    if (!VerifyPassword(pieces[5], agents[index].passwordHash)) {
        return CodeReply("9917", "wrong password");
    }
    // An open session blocks the login unless the marker piece is exactly "Ignore"; then the new
    // session replaces the old one and its token.
    auto open = m_sessions.find(index);
    if (open != m_sessions.end() && pieces[6] != "Ignore") {
        return CodeReply("9915", "agent already logged in");
    }
    Session session;
    session.agent = index;
    session.token = NewToken();
    session.phone = pieces[4];
    session.since = LocalStamp14();
    // Tested before the map is touched: a failed generator leaves an existing session as it was,
    // and no session is stored with a token that SameSecret would refuse.
    if (session.token.empty()) {
        return CodeReply("9921", "random generator failed");
    }
    const bool takeover = open != m_sessions.end();
    m_sessions[index] = session;
    const ServerSettings& s = m_data.server;
    Reply reply{{"0000", ResultMessage("0000"), session.token, s.sftpAddress, s.sftpPort,
                 s.sftpDirectory, s.sftpAccount, m_sftpPassword, s.useRecord, s.noAnswerTime},
                user + " " + service + " " + name +
                    (takeover ? ": session taken over" : ": session opened")};
    return reply;
}

Reply SimState::Logout(const std::vector<std::string>& pieces) {
    const auto& agents = m_data.agents;
    size_t index = agents.size();
    for (size_t i = 0; i < agents.size(); ++i) {
        if (agents[i].userId == pieces[1] && agents[i].serviceId == pieces[2] &&
            agents[i].agentName == pieces[3]) {
            index = i;
        }
    }
    if (index == agents.size()) {
        return CodeReply("9922", "unknown agent");
    }
    auto it = m_sessions.find(index);
    if (it == m_sessions.end() || !SameSecret(it->second.token, pieces[5])) {
        return CodeReply("9923", "token does not match the session");
    }
    m_sessions.erase(it);
    return CodeReply("0000", pieces[1] + " " + pieces[2] + " " + pieces[3] + ": session closed");
}

// Searches the sessions by token first, then the agents by identity, which tells three refusals
// apart: 9914 for a live token under another identity, 9923 for a known agent without a matching
// token, 9922 for an unknown agent. *agent is set on success only.
bool SimState::Authorize(const std::vector<std::string>& pieces, size_t* agent,
                         Reply* refusal) const {
    const std::string& identity = pieces[1];
    const std::string& token = pieces.size() > 2 ? pieces[2] : std::string();
    // The client sends user, service and agent joined without separators, so the records are
    // joined the same way to compare.
    auto identityOf = [this](size_t i) {
        const AgentRecord& a = m_data.agents[i];
        return a.userId + a.serviceId + a.agentName;
    };
    for (const auto& [index, session] : m_sessions) {
        if (SameSecret(session.token, token)) {
            if (identityOf(index) != identity) {
                *refusal = CodeReply("9914", "token belongs to another agent");
                return false;
            }
            *agent = index;
            return true;
        }
    }
    for (size_t i = 0; i < m_data.agents.size(); ++i) {
        if (identityOf(i) == identity) {
            *refusal = CodeReply("9923", "token does not match a session");
            return false;
        }
    }
    *refusal = CodeReply("9922", "unknown agent");
    return false;
}

// Takes the lock itself, so code that already holds it must not call this. The result is a copy
// without the tokens.
std::vector<SessionSummary> SimState::Sessions() const {
    std::shared_lock<WriterFirstMutex> lock(m_mutex);
    std::vector<SessionSummary> out;
    for (const auto& [index, session] : m_sessions) {
        const AgentRecord& a = m_data.agents[index];
        out.push_back({a.userId, a.serviceId, a.agentName, session.phone, session.since});
    }
    return out;
}

int SimState::EndSessionsOf(const std::string& userId) {
    std::unique_lock<WriterFirstMutex> lock(m_mutex);
    int ended = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (m_data.agents[it->first].userId == userId) {
            it = m_sessions.erase(it);
            ++ended;
        } else {
            ++it;
        }
    }
    return ended;
}

std::string SimState::NewToken() const {
    return RandomUpperHex(16);
}

// Binary search: m_data.customers has to stay sorted by key. With keys "A1" and "A3", a search for
// "A2" stops at "A3", and the key test turns that into nullptr. Use the pointer only while the
// lock is held.
Customer* SimState::FindCustomer(const std::string& key) {
    auto it = std::lower_bound(m_data.customers.begin(), m_data.customers.end(), key,
                               [](const Customer& c, const std::string& k) { return c.key < k; });
    return it != m_data.customers.end() && it->key == key ? &*it : nullptr;
}

const Customer* SimState::FindCustomer(const std::string& key) const {
    return const_cast<SimState*>(this)->FindCustomer(key);
}

const CodeCaption* SimState::FindConsult(const std::string& code) const {
    for (const CodeCaption& c : m_data.consultCodes) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

bool SimState::IsKnownResult(const std::string& code) const {
    return std::any_of(m_data.callResults.begin(), m_data.callResults.end(),
                       [&](const CodeCaption& c) { return c.code == code; });
}

// Code "10" with caption "Busy" becomes "10.Busy". A code missing from the table comes back bare,
// and an empty one stays empty.
std::string SimState::CodeText(const std::vector<CodeCaption>& table,
                               const std::string& code) const {
    if (code.empty()) {
        return {};
    }
    for (const CodeCaption& c : table) {
        if (c.code == code) {
            return c.code + "." + c.caption;
        }
    }
    return code;
}

}  // namespace kavro::sim
