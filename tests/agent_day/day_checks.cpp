#include "tests/agent_day/day_checks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace kavro::agentday {

namespace {

constexpr const char* kDropNotice = "drop-notice-names-its-call";
constexpr const char* kRegistrationCall = "registration-names-its-call";
constexpr const char* kInboundId = "inbound-call-registered-under-its-id";
constexpr const char* kDialId = "dial-carries-the-server-call-id";
constexpr const char* kOnePerCall = "one-notice-and-one-registration-per-call";
constexpr const char* kNoAnswer = "no-answer-only-for-unanswered-calls";
constexpr const char* kNoDial = "no-dial-without-the-agent";
constexpr const char* kCustomer = "registration-carries-its-customer";
constexpr const char* kMemo = "registration-memo-is-its-customers";
constexpr const char* kRecordFile = "one-record-file-per-ended-call";
constexpr const char* kRecall = "recall-pages-keep-the-search";
constexpr const char* kJournals = "journals-readable";

// A record information text has 13 items; the call end writes a file from 8 on.
constexpr size_t kRecordItems = 8;

std::string Q(const std::string& text) {
    return "'" + text + "'";
}

std::string At(int64_t ms) {
    return FormatClock(ms);
}

std::string Describe(const CPhoneCall& c) {
    return std::string(c.outbound ? "outbound" : "inbound") + " call #" + std::to_string(c.index) +
           " " + c.number + " (ID " + Q(c.CallId()) + ", " + At(c.startMs) +
           (c.Answered() ? ", answered" : ", not answered") + ")";
}

const CPhoneCall* CallWithId(const CDayRecord& day, const std::string& id) {
    if (id.empty()) {
        return nullptr;
    }
    for (const CPhoneCall& c : day.phone.calls) {
        if (c.CallId() == id) {
            return &c;
        }
    }
    return nullptr;
}

// The console's last call at ms for a registration: the last call on the phone, or a dial the
// phone refused (busy) while no other call was on it: the server has that call (its ID came
// with the 1013 reply, its end with the 1015) and a result then names it.
const CPhoneCall* LastRegistrableCallBefore(const CDayRecord& day, int64_t ms) {
    const CPhoneCall* last = nullptr;
    const CPhoneCall* onPhone = nullptr;  // the last call the phone did not refuse
    for (const CPhoneCall& c : day.phone.calls) {
        if (c.startMs > ms) {
            continue;
        }
        if (!c.rejected) {
            onPhone = &c;
            last = &c;
        } else if (c.outbound &&
                   (onPhone == nullptr || (onPhone->endMs >= 0 && onPhone->endMs <= c.startMs))) {
            last = &c;
        }
    }
    return last;
}

// An inbound call ID ("YYYYMMDDhhmmss" and six digits of microseconds, the console's clock when
// it heard of the answer) made after the moment ms of the same day.
bool IdMadeAfter(const std::string& id, int64_t ms) {
    const std::string at = FormatIdClock(ms);
    if (id.size() != 20 || id.find_first_not_of("0123456789") != std::string::npos ||
        id.compare(0, 8, at, 0, 8) != 0) {
        return false;
    }
    return id.substr(0, 17) > at;
}

// When the simulator's reply left: at once, or after the pause of its "delay N" fault.
int64_t ReplyMs(const CSimRequest& r) {
    constexpr const char kDelay[] = "delay ";
    if (r.fault.rfind(kDelay, 0) == 0) {
        const std::string ms = r.fault.substr(sizeof kDelay - 1);
        if (!ms.empty() && ms.size() <= 9 &&
            ms.find_first_not_of("0123456789") == std::string::npos) {
            return r.ms + std::stoll(ms);
        }
    }
    return r.ms;
}

bool IsRegistration(const CSimRequest& r) {
    return r.code == "1014";
}

bool IsNotice(const CSimRequest& r) {
    return r.code == "1015";
}

// The call is one with the customer of the registration (key, number).
bool BelongsTo(const CPhoneCall& c, const std::string& key, const std::string& number) {
    if (!c.outbound) {
        // A call that rang before the session is heard of only at its answer: the console never
        // knew the caller's number (its text has none), so whatever number the agent typed is
        // the caller's as far as it knows.
        return (!number.empty() && c.PlainNumber() == number) || c.ConsoleCaller().empty();
    }
    const std::string callKey = c.Key();
    if (!key.empty()) {
        return callKey == key;
    }
    return (callKey.empty() || callKey == "0") && c.PlainNumber() == number;
}

}  // namespace

std::vector<CViolation> CheckDropNoticesNameTheirCall(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const CSimRequest& r : day.requests) {
        if (!IsNotice(r)) {
            continue;
        }
        const std::string id = r.Param(16);
        std::string heard;
        bool named = false;
        for (const CPhoneCall& c : day.phone.calls) {
            if (c.reports.empty() || c.reports.front().ms > r.ms) {
                continue;
            }
            named = named || c.CallId() == id;
            heard += (heard.empty() ? "" : ", ") + Q(c.CallId());
        }
        if (!named) {
            found.push_back({kDropNotice, "the 1015 of " + At(r.ms) + " names call ID " + Q(id) +
                                              "; the calls whose end the console had heard: " +
                                              (heard.empty() ? "none" : heard)});
        }
    }
    return found;
}

std::vector<CViolation> CheckRegistrationsNameTheirCall(const CDayRecord& day) {
    std::vector<CViolation> found;
    std::set<std::string> registered;  // call IDs of accepted registrations so far
    int64_t previous = -1;             // the registration before
    for (const CSimRequest& r : day.requests) {
        if (!IsRegistration(r)) {
            continue;
        }
        const std::string key = r.Param(1);
        const std::string number = r.Param(6);
        const std::string id = r.Param(16);
        // The call ID a registration copied at `ms`, and why.
        const auto expected = [&](int64_t ms) {
            const CPhoneCall* last = LastRegistrableCallBefore(day, ms);
            if (last == nullptr || !BelongsTo(*last, key, number)) {
                return std::make_pair(std::string(),
                                      std::string("no call with this customer was the last on "
                                                  "the phone"));
            }
            if (!last->outbound && (last->answeredMs < 0 || last->answeredMs > ms ||
                                    IdMadeAfter(last->CallId(), ms))) {
                // The console makes an inbound call's ID when it hears of the answer.
                return std::make_pair(std::string(),
                                      "the incoming call, " + Describe(*last) + ", had no ID yet");
            }
            if (registered.count(last->CallId()) > 0) {
                return std::make_pair(std::string(), "the last call on the phone, " +
                                                         Describe(*last) + ", was registered");
            }
            return std::make_pair(last->CallId(),
                                  "the last call on the phone was with this "
                                  "customer: " +
                                      Describe(*last));
        };
        // The registration copies its call ID when the agent asks for it (the request leaves
        // a moment later), or by itself in automatic calling.
        int64_t asked = r.ms;
        for (const CAgentNote& n : day.notes) {
            if ((n.act == EAgentAct::kRegister || n.act == EAgentAct::kQuickResult) &&
                n.ms > previous && n.ms <= r.ms) {
                asked = n.ms;
            }
        }
        const auto atRequest = expected(r.ms);
        const auto atAsk = expected(asked);
        // A customer row chosen from a list after the call began empties the call ID when its
        // key is another one (the customer list's own rule): no ID is then right as well. A row
        // of the information query only names the customer the agent is talking to: the call
        // keeps its ID for whichever customer that row names.
        bool listRowSince = false;
        std::string infoRowCall;
        if (const CPhoneCall* last = LastRegistrableCallBefore(day, r.ms)) {
            for (const CAgentNote& n : day.notes) {
                const bool since = n.ms >= last->startMs && n.ms <= asked;
                listRowSince = listRowSince || (n.act == EAgentAct::kPickCustomer && since);
                if (n.act == EAgentAct::kPickInformation && since &&
                    registered.count(last->CallId()) == 0) {
                    infoRowCall = last->CallId();
                }
            }
        }
        if (id != atRequest.first && id != atAsk.first && !(listRowSince && id.empty()) &&
            !(!infoRowCall.empty() && id == infoRowCall)) {
            found.push_back({kRegistrationCall, "the 1014 of " + At(r.ms) + " for " + Q(key) + "/" +
                                                    number + " names call ID " + Q(id) +
                                                    ", expected " + Q(atRequest.first) + ": " +
                                                    atRequest.second});
        }
        if (r.Accepted() && !id.empty()) {
            registered.insert(id);
        }
        previous = r.ms;
    }
    return found;
}

// An answered incoming call's 1013 names that call. The requests leave one after another, so a
// 1013 held up behind a slow request may leave after the next incoming call was answered: it
// names an answered incoming call that no inbound 1013 named before, and the calls they name
// follow the order of their answers.
std::vector<CViolation> CheckInboundCallsRegisteredUnderTheirId(const CDayRecord& day) {
    std::vector<CViolation> found;
    std::set<std::string> named;   // call IDs named by the inbound 1013s so far
    int64_t lastAnswerNamed = -1;  // the answer of the call the previous one named
    for (const CSimRequest& r : day.requests) {
        if (r.code != "1013" || r.Param(15) != "6") {
            continue;
        }
        const std::string id = r.Param(16);
        const CPhoneCall* call = nullptr;
        const CPhoneCall* lastAnswered = nullptr;
        for (const CPhoneCall& c : day.phone.calls) {
            if (c.outbound || !c.Answered() || c.answeredMs > r.ms) {
                continue;
            }
            lastAnswered = &c;
            if (!id.empty() && c.CallId() == id) {
                call = &c;
            }
        }
        std::string wrong;
        if (call == nullptr) {
            wrong = "no answered incoming call has this ID";
        } else if (named.count(id) > 0) {
            wrong = "an earlier inbound 1013 named it";
        } else if (call->answeredMs < lastAnswerNamed) {
            wrong = "the previous inbound 1013 named a call answered after it";
        }
        if (!wrong.empty()) {
            found.push_back(
                {kInboundId, "the inbound 1013 of " + At(r.ms) + " names " + Q(id) + ": " + wrong +
                                 "; the last answered incoming call: " +
                                 (lastAnswered == nullptr ? "none" : Describe(*lastAnswered))});
            continue;
        }
        named.insert(id);
        lastAnswerNamed = call->answeredMs;
    }
    return found;
}

std::vector<CViolation> CheckDialsCarryTheServerCallId(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const CPhoneCall& c : day.phone.calls) {
        if (!c.outbound) {
            continue;
        }
        // The reply that came last before the dial (a "delay" fault holds a reply back: a later
        // request may be answered first).
        const CSimRequest* reply = nullptr;
        for (const CSimRequest& r : day.requests) {
            if (r.code == "1013" && r.Param(15) == "8" && r.Accepted() && ReplyMs(r) <= c.startMs &&
                (reply == nullptr || ReplyMs(r) >= ReplyMs(*reply))) {
                reply = &r;
            }
        }
        if (reply == nullptr || reply->ReplyCallId() != c.CallId()) {
            found.push_back({kDialId, Describe(c) + " was dialled with call ID " + Q(c.CallId()) +
                                          "; the last accepted 1013 before it gave " +
                                          (reply == nullptr ? "none" : Q(reply->ReplyCallId()))});
        }
    }
    return found;
}

std::vector<CViolation> CheckOneNoticeAndOneRegistrationPerCall(const CDayRecord& day) {
    std::vector<CViolation> found;
    std::map<std::string, std::vector<int64_t>> notices;
    std::map<std::string, std::vector<int64_t>> registrations;
    for (const CSimRequest& r : day.requests) {
        if (IsNotice(r) && !r.Param(16).empty()) {
            notices[r.Param(16)].push_back(r.ms);
        }
        if (IsRegistration(r) && r.Accepted() && !r.Param(16).empty()) {
            registrations[r.Param(16)].push_back(r.ms);
        }
    }
    const auto report = [&](const std::map<std::string, std::vector<int64_t>>& byId,
                            const char* what) {
        for (const auto& [id, times] : byId) {
            if (times.size() < 2) {
                continue;
            }
            std::string when;
            for (int64_t ms : times) {
                when += (when.empty() ? "" : ", ") + At(ms);
            }
            found.push_back({kOnePerCall, std::to_string(times.size()) + " " + what +
                                              " for call ID " + Q(id) + " (" + when + ")"});
        }
    };
    report(notices, "dropped-call notices (1015)");
    report(registrations, "accepted registrations (1014)");
    return found;
}

std::vector<CViolation> CheckNoAnswerOnlyForUnansweredCalls(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const CSimRequest& r : day.requests) {
        if (!IsRegistration(r) || (r.Param(11) != "3" && r.Param(12) != "9002")) {
            continue;
        }
        const CPhoneCall* call = CallWithId(day, r.Param(16));
        if (call == nullptr || !call->Answered()) {
            continue;
        }
        bool chosen = false;
        for (const CAgentNote& n : day.notes) {
            if ((n.act == EAgentAct::kRegister || n.act == EAgentAct::kQuickResult) &&
                n.ms >= call->startMs && n.ms <= r.ms &&
                (Digits(n.result) == "3" || Digits(n.consult) == "9002")) {
                chosen = true;
            }
        }
        if (!chosen) {
            found.push_back({kNoAnswer, "the 1014 of " + At(r.ms) + " registers " + r.Param(11) +
                                            "/" + r.Param(12) + " for " + Describe(*call) +
                                            ", and the agent did not choose it"});
        }
    }
    return found;
}

std::vector<CViolation> CheckNoDialWithoutTheAgent(const CDayRecord& day) {
    // One timeline of what gives and takes away the right to dial; at equal times the agent's
    // act comes first (a tap that happened in the same millisecond as the dial it caused), but
    // a hang-up tapped while a call was on the phone comes after that call's dial.
    struct CMark {
        int64_t ms;
        int order;  // 0 agent, 1 call end, 2 dial, 3 a hang-up of a call on the phone
        const CAgentNote* note;
        const CPhoneCall* call;
    };
    std::vector<CMark> marks;
    for (const CAgentNote& n : day.notes) {
        marks.push_back({n.ms, n.act == EAgentAct::kHangUp && n.phoneBusy ? 3 : 0, &n, nullptr});
    }
    for (const CPhoneCall& c : day.phone.calls) {
        if (c.outbound) {
            marks.push_back({c.startMs, 2, nullptr, &c});
        }
        if (c.endMs >= 0 && !c.rejected) {
            marks.push_back({c.endMs, 1, nullptr, &c});
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const CMark& a, const CMark& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.order < b.order;
    });
    std::vector<CViolation> found;
    bool allowed = false;
    std::string lastTaken = "the day began";
    const CPhoneCall* onPhone = nullptr;
    for (const CMark& m : marks) {
        if (m.note != nullptr) {
            switch (m.note->act) {
                case EAgentAct::kDial:
                case EAgentAct::kQuickResult:
                    allowed = true;
                    break;
                case EAgentAct::kHangUp:
                case EAgentAct::kLogout:
                    allowed = false;
                    lastTaken =
                        std::string("the agent's ") + ActName(m.note->act) + " at " + At(m.ms);
                    break;
                case EAgentAct::kQuiet:
                    if (onPhone == nullptr && allowed) {
                        allowed = false;
                        lastTaken = "all was quiet at " + At(m.ms) + " without a dial";
                    }
                    break;
                default:
                    break;
            }
            continue;
        }
        const CPhoneCall& c = *m.call;
        if (m.order == 2) {
            if (!allowed) {
                found.push_back({kNoDial, Describe(c) + " was dialled after " + lastTaken});
            }
            allowed = false;
            lastTaken = "the dial of call #" + std::to_string(c.index) + " at " + At(c.startMs);
            onPhone = c.rejected ? onPhone : &c;
            continue;
        }
        if (onPhone == &c) {
            onPhone = nullptr;
        }
        if (c.Answered()) {
            allowed = false;
            lastTaken =
                "the end of the answered call #" + std::to_string(c.index) + " at " + At(c.endMs);
            continue;
        }
        // The console hung up an unanswered call by itself (no hang-up of the agent since the
        // call began): the no-answer limit of an automatic run, which goes on.
        bool agentHungUp = false;
        for (const CAgentNote& n : day.notes) {
            agentHungUp = agentHungUp ||
                          (n.act == EAgentAct::kHangUp && n.ms >= c.startMs && n.ms <= c.endMs);
        }
        if (c.outbound && c.consoleDropMs >= 0 && !agentHungUp) {
            allowed = true;
        }
    }
    return found;
}

std::vector<CViolation> CheckRegistrationsCarryTheirCustomer(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const CSimRequest& r : day.requests) {
        if (!IsRegistration(r)) {
            continue;
        }
        const std::string key = r.Param(1);
        const std::string number = r.Param(6);
        const auto customer = day.customers.find(key);
        if (!key.empty() && customer != day.customers.end()) {
            const CCustomer& c = customer->second;
            std::string got = number;
            std::string want = c.phone;
            for (int i = 0; i < 4; ++i) {
                got += " | " + r.Param(7 + i);
                want += " | " + c.fields[i];
            }
            if (got != want) {
                found.push_back({kCustomer, "the 1014 of " + At(r.ms) + " for " + Q(key) +
                                                " carries " + Q(got) + ", the customer is " +
                                                Q(want)});
            }
        }
        const std::string memo = r.Param(13);
        if (memo.empty()) {
            continue;
        }
        // Written for this customer's number, or on a panel that held no number yet (the agent
        // takes notes first and finds the customer afterwards: the memo is for whoever the panel
        // then shows).
        // A row of the information query picked after the memo was written names the customer
        // the agent is talking to, and the memo with it (the row takes the panel's texts but
        // the memo).
        bool written = false;
        for (const CAgentNote& n : day.notes) {
            if (n.act != EAgentAct::kMemo || n.ms > r.ms || n.memo != memo) {
                continue;
            }
            bool infoRowSince = false;
            for (const CAgentNote& p : day.notes) {
                infoRowSince = infoRowSince || (p.act == EAgentAct::kPickInformation &&
                                                p.ms >= n.ms && p.ms <= r.ms);
            }
            written = written || n.number == number || n.number.empty() || infoRowSince;
        }
        if (!written) {
            found.push_back({kMemo, "the 1014 of " + At(r.ms) + " for " + Q(key) + "/" + number +
                                        " carries the memo " + Q(memo) +
                                        ", which was not written for this customer"});
        }
    }
    return found;
}

std::vector<CViolation> CheckOneRecordFilePerEndedCall(const CDayRecord& day) {
    std::vector<CViolation> found;
    std::vector<bool> matched(day.recordFiles.size(), false);
    const auto seconds = [](int64_t ms) { return ms / 1000 * 1000; };
    for (const CPhoneCall& c : day.phone.calls) {
        // The text the console was given, when it had the items of a record information text.
        const CPhoneCall::CReport* heard = nullptr;
        for (const CPhoneCall::CReport& report : c.reports) {
            const bool before = day.closedMs < 0 || report.ms < day.closedMs;
            if (heard == nullptr && before && RecordItems(report.text).size() >= kRecordItems) {
                heard = &report;
            }
        }
        if (heard == nullptr) {
            continue;
        }
        // The start: the server's acceptance (outbound), one second before the number arrived
        // (inbound); the end: when the console heard it.
        int64_t startLo = 0, startHi = 0;
        if (c.outbound) {
            int64_t accepted = c.startMs;
            for (const CSimRequest& r : day.requests) {
                if (r.code == "1013" && r.Accepted() && r.ReplyCallId() == c.CallId() &&
                    r.ms <= c.startMs) {
                    accepted = r.ms;
                }
            }
            startLo = seconds(accepted) - 1000;
            startHi = seconds(c.startMs);
        } else {
            startLo = seconds(c.startMs) - 1000;
            startHi = seconds(c.startMs + 2000) - 1000;
        }
        const int64_t endLo = seconds(heard->ms);
        const int64_t endHi = seconds(heard->ms + 3000);
        std::vector<std::string> names;
        for (size_t i = 0; i < day.recordFiles.size(); ++i) {
            const CRecordFile& f = day.recordFiles[i];
            if (f.content != heard->text) {
                continue;
            }
            names.push_back(f.name);
            matched[i] = true;
            const std::string stampStart = f.name.substr(0, 15);
            const std::string stampEnd = f.name.size() >= 32 ? f.name.substr(17, 15) : "";
            bool startOk = false, endOk = false;
            for (int64_t s = startLo; s <= startHi; s += 1000) {
                startOk = startOk || FormatFileStamp(s) == stampStart;
            }
            for (int64_t s = endLo; s <= endHi; s += 1000) {
                endOk = endOk || FormatFileStamp(s) == stampEnd;
            }
            if (!startOk || !endOk || f.name.size() != 36 || f.name.substr(15, 2) != "__" ||
                f.name.substr(32) != ".txt") {
                found.push_back({kRecordFile, "the record file " + f.name + " of " + Describe(c) +
                                                  " should be named from a start between " +
                                                  FormatFileStamp(startLo) + " and " +
                                                  FormatFileStamp(startHi) +
                                                  " and an end between " + FormatFileStamp(endLo) +
                                                  " and " + FormatFileStamp(endHi)});
            }
        }
        // Names have whole seconds: a later call that began and ended in the same seconds
        // (calls shorter than a second) writes the same name, and its file replaces this one.
        bool replaced = false;
        for (const CRecordFile& f : day.recordFiles) {
            for (int64_t s = startLo; s <= startHi && names.empty(); s += 1000) {
                for (int64_t e = endLo; e <= endHi; e += 1000) {
                    replaced = replaced ||
                               f.name == FormatFileStamp(s) + "__" + FormatFileStamp(e) + ".txt";
                }
            }
        }
        if (names.size() != 1 && !replaced) {
            found.push_back({kRecordFile, Describe(c) + " ended (heard at " + At(heard->ms) +
                                              ") and left " + std::to_string(names.size()) +
                                              " record files"});
        }
    }
    // A call end reported as the application closed may still have reached the host's edge,
    // which writes the file on the reporting thread: such a file is its call's, though none is
    // required of it.
    for (const CPhoneCall& c : day.phone.calls) {
        for (const CPhoneCall::CReport& report : c.reports) {
            if (day.closedMs < 0 || report.ms < day.closedMs) {
                continue;
            }
            for (size_t i = 0; i < day.recordFiles.size(); ++i) {
                matched[i] = matched[i] ||
                             (!report.text.empty() && day.recordFiles[i].content == report.text);
            }
        }
    }
    for (size_t i = 0; i < day.recordFiles.size(); ++i) {
        if (!matched[i]) {
            found.push_back({kRecordFile, "the record file " + day.recordFiles[i].name +
                                              " belongs to no call whose end the console heard (" +
                                              Q(day.recordFiles[i].content) + ")"});
        }
    }
    return found;
}

std::vector<CViolation> CheckRecallPagesKeepTheSearch(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const CSimRequest& r : day.requests) {
        if (r.code != "1008") {
            continue;
        }
        const CAgentNote* search = nullptr;
        for (const CAgentNote& n : day.notes) {
            if (n.act == EAgentAct::kRecallSearch && n.ms <= r.ms) {
                search = &n;
            }
        }
        if (search == nullptr || search->filters.size() != 7) {
            continue;
        }
        static const int kParams[7] = {4, 5, 6, 7, 8, 9, 10};
        std::string sent, typed;
        for (int i = 0; i < 7; ++i) {
            sent += (i ? " | " : "") + r.Param(kParams[i]);
            typed += (i ? " | " : "") + search->filters[static_cast<size_t>(i)];
        }
        if (sent != typed) {
            found.push_back({kRecall, "the recall list request of " + At(r.ms) + " searches " +
                                          Q(sent) + ", the recall search of " + At(search->ms) +
                                          " was " + Q(typed)});
        }
    }
    return found;
}

std::vector<CViolation> CheckJournalsReadable(const CDayRecord& day) {
    std::vector<CViolation> found;
    for (const std::string& line : day.unreadable) {
        found.push_back({kJournals, line});
    }
    return found;
}

std::vector<CViolation> CheckDay(const CDayRecord& day) {
    std::vector<CViolation> all;
    using Check = std::vector<CViolation> (*)(const CDayRecord&);
    static const Check kChecks[] = {
        &CheckJournalsReadable,
        &CheckDropNoticesNameTheirCall,
        &CheckRegistrationsNameTheirCall,
        &CheckInboundCallsRegisteredUnderTheirId,
        &CheckDialsCarryTheServerCallId,
        &CheckOneNoticeAndOneRegistrationPerCall,
        &CheckNoAnswerOnlyForUnansweredCalls,
        &CheckNoDialWithoutTheAgent,
        &CheckRegistrationsCarryTheirCustomer,
        &CheckOneRecordFilePerEndedCall,
        &CheckRecallPagesKeepTheSearch,
    };
    for (Check check : kChecks) {
        std::vector<CViolation> found = check(day);
        all.insert(all.end(), found.begin(), found.end());
    }
    all.insert(all.end(), day.live.begin(), day.live.end());
    return all;
}

std::vector<std::string> InvariantNames() {
    return {kJournals,
            kDropNotice,
            kRegistrationCall,
            kInboundId,
            kDialId,
            kOnePerCall,
            kNoAnswer,
            kNoDial,
            kCustomer,
            kMemo,
            kRecordFile,
            kRecall,
            "screen-agrees-with-the-phone",
            "agent-can-act-when-quiet",
            "console-settles",
            "console-crashed"};
}

}  // namespace kavro::agentday
