// The invariants of a day: for each, days built by hand where it holds, and days with the fault
// it is written for, which it must report.
#include <gtest/gtest.h>

#include <map>

#include "tests/agent_day/day_checks.h"

namespace kavro::agentday {
namespace {

constexpr int64_t kT = 1000000;  // some moment of the day, in ms

// A request with its parameters by number, laid out as the simulator's journal has them.
CSimRequest Req(int64_t ms, const std::string& code, const std::map<int, std::string>& params,
                const std::string& result = "0000", std::vector<std::string> reply = {}) {
    CSimRequest r;
    r.ms = ms;
    r.code = code;
    r.request = {"0000", "agent01svc01김상담", "***"};
    for (int n : ParamOrder(code)) {
        const auto found = params.find(n);
        r.request.push_back(found == params.end() ? std::string() : found->second);
    }
    r.replied = !result.empty();
    r.result = result;
    r.reply = reply.empty() ? std::vector<std::string>{result, "message"} : std::move(reply);
    return r;
}

// A record information text with call ID id, customer number and key.
std::string Text(const std::string& direction, const std::string& id, const std::string& number,
                 const std::string& key) {
    return "127.0.0.1__agent01__svc01__%EA%B9%80__" + direction + "__" + id + "__01099998888__" +
           number + "__" + id.substr(0, 8) + "__" + id.substr(8, 6) + "__" + key + "__0__0";
}

CPhoneCall Outbound(size_t index, const std::string& number, const std::string& id,
                    const std::string& key, int64_t start, bool answered, int64_t end) {
    CPhoneCall c;
    c.index = index;
    c.outbound = true;
    c.number = number;
    c.text = Text("OUT", id, number, key);
    c.startMs = start;
    c.answeredMs = answered ? start + 100 : -1;
    c.endMs = end;
    c.endReason = answered ? "remote-hangup" : "drop";
    return c;
}

CPhoneCall Inbound(size_t index, const std::string& number, const std::string& id, int64_t start,
                   int64_t end) {
    CPhoneCall c;
    c.index = index;
    c.outbound = false;
    c.number = number;
    c.text = Text("IN", id, number, "");
    c.startMs = start;
    c.answeredMs = start + 200;
    c.endMs = end;
    c.endReason = "hangup";
    return c;
}

void Heard(CPhoneCall& c, int64_t ms, const std::string& text) {
    c.reports.push_back({ms, text});
}

CAgentNote Act(int64_t ms, EAgentAct act, const std::string& number = {},
               const std::string& result = {}) {
    CAgentNote n;
    n.ms = ms;
    n.act = act;
    n.number = number;
    n.result = result;
    return n;
}

const std::string kOut1 = "20250131090005000001";
const std::string kOut2 = "20250131090105000002";
const std::string kIn1 = "20250131090205123456";

// Registration parameters for customer A001 (01011110001) with call ID id.
std::map<int, std::string> Reg(const std::string& key, const std::string& number,
                               const std::string& id, const std::string& result = "1",
                               const std::string& consult = "0000") {
    return {{1, key}, {6, number}, {14, "1"}, {11, result}, {12, consult}, {16, id}};
}

size_t Count(const std::vector<CViolation>& found, const std::string& invariant) {
    size_t n = 0;
    for (const CViolation& v : found) {
        n += v.invariant == invariant ? 1 : 0;
    }
    return n;
}

TEST(DayChecks, DropNoticesNameTheCallWhoseEndTheConsoleHeard) {
    struct CCase {
        const char* what;
        std::string id;
        int64_t at;
        size_t violations;
    };
    const CCase cases[] = {
        {"the ended call", kOut1, kT + 5200, 0},
        {"an empty call ID", "", kT + 5200, 1},
        {"a call still to come", kOut2, kT + 5200, 1},
        {"before the end was heard", kOut1, kT + 4900, 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDayRecord day;
        day.phone.calls.push_back(Outbound(0, "01011110001", kOut1, "A001", kT, true, kT + 5000));
        Heard(day.phone.calls[0], kT + 5000, day.phone.calls[0].text);
        day.phone.calls.push_back(Outbound(1, "01011110002", kOut2, "A002", kT + 9000, false, -1));
        day.requests.push_back(Req(c.at, "1015", {{16, c.id}, {15, "8"}}));
        EXPECT_EQ(CheckDropNoticesNameTheirCall(day).size(), c.violations);
    }
}

TEST(DayChecks, RegistrationsNameTheLastCallWithTheirCustomer) {
    struct CCase {
        const char* what;
        std::map<int, std::string> params;
        size_t violations;
    };
    // An inbound call from A002's number, then its registration.
    const CCase cases[] = {
        {"the inbound call's ID", Reg("A002", "01011110002", kIn1), 0},
        {"the ID emptied by a row of the information query", Reg("A002", "01011110002", ""), 1},
        {"the outbound call before it", Reg("A002", "01011110002", kOut1), 1},
        {"another customer with no ID", Reg("A007", "01011110007", ""), 0},
        {"another customer with the caller's ID", Reg("A007", "01011110007", kIn1), 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDayRecord day;
        day.phone.calls.push_back(Outbound(0, "01011110001", kOut1, "A001", kT, true, kT + 5000));
        day.phone.calls.push_back(Inbound(1, "01011110002", kIn1, kT + 10000, kT + 15000));
        day.requests.push_back(Req(kT + 16000, "1014", c.params));
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), c.violations);
    }
    // A row of the information query picked during the call names the customer the agent talks
    // to: another customer's registration then carries the caller's ID.
    {
        CDayRecord day;
        day.phone.calls.push_back(Inbound(0, "01011110002", kIn1, kT, kT + 5000));
        day.requests.push_back(Req(kT + 6000, "1014", Reg("A007", "01011110007", kIn1)));
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u);
        day.notes.push_back(Act(kT + 1000, EAgentAct::kPickInformation));
        EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
    }
    // A call that rang before the session: the console's text names no caller, so the number
    // the agent typed is the caller's as far as the console knows.
    {
        CDayRecord day;
        day.phone.calls.push_back(Inbound(0, "01011110002", kIn1, kT, kT + 5000));
        day.requests.push_back(Req(kT + 6000, "1014", Reg("", "01077779058", kIn1)));
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u);
        day.phone.calls[0].text = Text("IN", kIn1, "", "");
        EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
    }
    // A customer list's row chosen after the call began may have emptied the ID (its own rule
    // when the key changes); the information query's row may not.
    {
        CDayRecord day;
        day.phone.calls.push_back(Inbound(0, "01011110002", kIn1, kT, kT + 5000));
        day.requests.push_back(Req(kT + 6000, "1014", Reg("A002", "01011110002", "")));
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u);
        day.notes.push_back(Act(kT + 1000, EAgentAct::kPickCustomer));
        EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
    }
    // A registration before the console heard of the inbound call's answer has no ID to name:
    // before the phone's answer, or between it and the moment the console made the ID.
    {
        const std::string id = FormatIdClock(kT + 300) + "000";
        for (const int64_t at : {kT + 100, kT + 250}) {
            SCOPED_TRACE(at);
            CDayRecord day;
            day.phone.calls.push_back(Inbound(0, "01011110002", id, kT, kT + 5000));
            day.requests.push_back(Req(at, "1014", Reg("A002", "01011110002", "")));
            EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
        }
        CDayRecord day;
        day.phone.calls.push_back(Inbound(0, "01011110002", id, kT, kT + 5000));
        day.requests.push_back(Req(kT + 400, "1014", Reg("A002", "01011110002", "")));
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u) << "the ID was made by then";
    }
    // A dial the phone refused (an incoming call rang) was never on the phone: the incoming call
    // is the last one.
    {
        CDayRecord day;
        day.phone.calls.push_back(Inbound(0, "01011110002", kIn1, kT, kT + 5000));
        CPhoneCall refused = Outbound(1, "01011110001", kOut1, "A001", kT + 1, false, kT + 2);
        refused.rejected = true;
        day.phone.calls.push_back(refused);
        day.requests.push_back(Req(kT + 6000, "1014", Reg("A002", "01011110002", kIn1)));
        EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
    }
    // A dial refused by a busy phone with no other call on it is the console's last call: the
    // server has it (ID and drop notice), and a result names it.
    {
        CDayRecord day;
        CPhoneCall refused = Outbound(0, "01011110001", kOut1, "A001", kT, false, kT + 1);
        refused.rejected = true;
        day.phone.calls.push_back(refused);
        day.requests.push_back(Req(kT + 3000, "1014", Reg("A001", "01011110001", kOut1)));
        EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
        day.requests = {Req(kT + 3000, "1014", Reg("A001", "01011110001", ""))};
        EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u);
    }
    // An accepted registration takes its call: the next one of the customer names none.
    CDayRecord day;
    day.phone.calls.push_back(Outbound(0, "*28101011110001", kOut1, "A001", kT, true, kT + 5000));
    day.requests.push_back(Req(kT + 6000, "1014", Reg("A001", "01011110001", kOut1)));
    day.requests.push_back(Req(kT + 7000, "1014", Reg("A001", "01011110001", "")));
    EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
    day.requests.push_back(Req(kT + 8000, "1014", Reg("A001", "01011110001", kOut1)));
    EXPECT_EQ(CheckRegistrationsNameTheirCall(day).size(), 1u);
    // A refused registration keeps it for the next try.
    day.requests = {Req(kT + 6000, "1014", Reg("A001", "01011110001", kOut1), "9901"),
                    Req(kT + 7000, "1014", Reg("A001", "01011110001", kOut1))};
    EXPECT_TRUE(CheckRegistrationsNameTheirCall(day).empty());
}

TEST(DayChecks, TheInboundCallIsRegisteredUnderTheIdItsTextCarries) {
    CDayRecord day;
    day.phone.calls.push_back(Inbound(0, "01011110002", kIn1, kT, kT + 5000));
    day.requests.push_back(Req(kT + 300, "1013", {{16, kIn1}, {15, "6"}, {6, "01011110002"}}));
    EXPECT_TRUE(CheckInboundCallsRegisteredUnderTheirId(day).empty());
    day.requests.push_back(Req(kT + 400, "1013", {{16, kOut1}, {15, "6"}, {6, "01011110002"}}));
    EXPECT_EQ(CheckInboundCallsRegisteredUnderTheirId(day).size(), 1u);

    // A 1013 held up behind a slow request leaves after the next call was answered: it still
    // names its own call. Naming a call twice, or the calls out of their answers' order, is not.
    const std::string in2 = "20270102090956629369";
    day.phone.calls.push_back(Inbound(1, "01011110003", in2, kT + 6000, kT + 9000));
    const auto inbound = [](int64_t ms, const std::string& id) {
        return Req(ms, "1013", {{16, id}, {15, "6"}, {6, "01011110002"}});
    };
    struct CCase {
        std::vector<CSimRequest> requests;
        size_t violations;
    };
    const CCase cases[] = {
        {{inbound(kT + 6500, kIn1), inbound(kT + 6600, in2)}, 0},
        {{inbound(kT + 6500, kIn1), inbound(kT + 6600, kIn1)}, 1},
        {{inbound(kT + 6500, in2), inbound(kT + 6600, kIn1)}, 1},
        {{inbound(kT + 100, kIn1)}, 1},  // before its answer
        {{inbound(kT + 6500, "")}, 1},
    };
    for (const CCase& c : cases) {
        day.requests = c.requests;
        EXPECT_EQ(CheckInboundCallsRegisteredUnderTheirId(day).size(), c.violations)
            << c.requests.front().Param(16);
    }
}

TEST(DayChecks, ADialCarriesTheCallIdOfTheReplyItFollowed) {
    CDayRecord day;
    day.phone.calls.push_back(Outbound(0, "01011110001", kOut1, "A001", kT, false, kT + 2000));
    day.requests.push_back(Req(kT - 100, "1013", {{15, "8"}}, "0000", {"0000", "ok", kOut1}));
    EXPECT_TRUE(CheckDialsCarryTheServerCallId(day).empty());
    day.requests.push_back(Req(kT - 50, "1013", {{15, "8"}}, "0000", {"0000", "ok", kOut2}));
    EXPECT_EQ(CheckDialsCarryTheServerCallId(day).size(), 1u) << "dialled with an older ID";
    day.requests = {Req(kT - 100, "1013", {{15, "8"}}, "9925")};
    EXPECT_EQ(CheckDialsCarryTheServerCallId(day).size(), 1u) << "dialled after a refusal";
    // A reply the simulator held back comes after the next request's: the dial follows that one.
    day.requests = {Req(kT - 500, "1013", {{15, "8"}}, "0000", {"0000", "ok", kOut2}),
                    Req(kT - 10, "1013", {{15, "8"}}, "0000", {"0000", "ok", kOut1})};
    day.requests[0].fault = "delay 600";
    EXPECT_TRUE(CheckDialsCarryTheServerCallId(day).empty());
    day.requests[0].fault = "";
    EXPECT_TRUE(CheckDialsCarryTheServerCallId(day).empty());
    day.phone.calls[0].text = Text("OUT", kOut2, "01011110001", "A001");
    EXPECT_EQ(CheckDialsCarryTheServerCallId(day).size(), 1u) << "dialled with the older ID";
}

TEST(DayChecks, ACallHasOneNoticeAndOneAcceptedRegistration) {
    CDayRecord day;
    day.requests = {Req(kT, "1015", {{16, kOut1}}),
                    Req(kT + 100, "1015", {{16, kOut2}}),
                    Req(kT + 200, "1014", Reg("A001", "01011110001", kOut1), "9901"),
                    Req(kT + 300, "1014", Reg("A001", "01011110001", kOut1)),
                    Req(kT + 400, "1015", {{16, ""}}),
                    Req(kT + 500, "1015", {{16, ""}})};
    EXPECT_TRUE(CheckOneNoticeAndOneRegistrationPerCall(day).empty());
    day.requests.push_back(Req(kT + 600, "1015", {{16, kOut1}}));
    day.requests.push_back(Req(kT + 700, "1014", Reg("A001", "01011110001", kOut1)));
    EXPECT_EQ(CheckOneNoticeAndOneRegistrationPerCall(day).size(), 2u);
}

TEST(DayChecks, NoAnswerIsRegisteredOnlyForUnansweredCallsUnlessTheAgentChoseIt) {
    struct CCase {
        const char* what;
        bool answered;
        std::string result, consult;
        bool agentChose;
        size_t violations;
    };
    const CCase cases[] = {
        {"an unanswered call", false, "3", "9001", false, 0},
        {"an unanswered call, unreachable", false, "3", "9002", false, 0},
        {"an answered call", true, "3", "9001", false, 1},
        {"an answered call, unreachable", true, "1", "9002", false, 1},
        {"an answered call, the agent's choice", true, "3", "9001", true, 0},
        {"an answered call, success", true, "1", "0000", false, 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDayRecord day;
        day.phone.calls.push_back(
            Outbound(0, "01011110001", kOut1, "A001", kT, c.answered, kT + 5000));
        if (c.agentChose) {
            day.notes.push_back(Act(kT + 5500, EAgentAct::kRegister, "01011110001", "3.무응답"));
        }
        day.requests.push_back(
            Req(kT + 6000, "1014", Reg("A001", "01011110001", kOut1, c.result, c.consult)));
        EXPECT_EQ(CheckNoAnswerOnlyForUnansweredCalls(day).size(), c.violations);
    }
}

// A hang-up tapped while a call was on the phone.
CAgentNote BusyHangUp(int64_t ms) {
    CAgentNote n = Act(ms, EAgentAct::kHangUp);
    n.phoneBusy = true;
    return n;
}

TEST(DayChecks, NoCallIsDialledThatTheAgentDidNotAskFor) {
    struct CCase {
        const char* what;
        std::vector<CAgentNote> notes;
        bool firstAnswered;
        bool consoleHungUp;  // the first call was hung up by the console (the no-answer limit)
        bool second;         // a second call follows the first
        size_t violations;
    };
    const CCase cases[] = {
        {"one dial", {Act(kT - 10, EAgentAct::kDial)}, true, false, false, 0},
        {"no dial at all", {}, true, false, false, 1},
        {"a hang-up while the ID was asked for",
         {Act(kT - 500, EAgentAct::kDial), Act(kT - 200, EAgentAct::kHangUp)},
         true,
         false,
         false,
         1},
        {"the logout before it",
         {Act(kT - 500, EAgentAct::kDial), Act(kT - 200, EAgentAct::kLogout)},
         true,
         false,
         false,
         1},
        {"a dial that lapsed",
         {Act(kT - 500, EAgentAct::kDial), Act(kT - 200, EAgentAct::kQuiet)},
         true,
         false,
         false,
         1},
        {"an automatic run going on", {Act(kT - 10, EAgentAct::kDial)}, false, true, true, 0},
        {"a run that the agent hung up",
         {Act(kT - 10, EAgentAct::kDial), Act(kT + 1000, EAgentAct::kHangUp)},
         false,
         true,
         true,
         1},
        {"the next customer after an answered call",
         {Act(kT - 10, EAgentAct::kDial)},
         true,
         false,
         true,
         1},
        {"a hang-up in the millisecond of the dial, no call on the phone yet",
         {Act(kT - 500, EAgentAct::kDial), Act(kT, EAgentAct::kHangUp)},
         true,
         false,
         false,
         1},
        {"a hang-up in the millisecond of the dial, of the call it dialled",
         {Act(kT - 500, EAgentAct::kDial), BusyHangUp(kT)},
         true,
         false,
         false,
         0},
        {"a quick result's next customer",
         {Act(kT - 10, EAgentAct::kDial), Act(kT + 6000, EAgentAct::kQuickResult)},
         true,
         false,
         true,
         0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CDayRecord day;
        day.notes = c.notes;
        CPhoneCall first =
            Outbound(0, "01011110001", kOut1, "A001", kT, c.firstAnswered, kT + 5000);
        first.consoleDropMs = c.consoleHungUp ? kT + 4990 : -1;
        day.phone.calls.push_back(first);
        if (c.second) {
            day.phone.calls.push_back(
                Outbound(1, "01011110002", kOut2, "A002", kT + 8000, false, kT + 9000));
        }
        EXPECT_EQ(CheckNoDialWithoutTheAgent(day).size(), c.violations);
    }
}

TEST(DayChecks, ARegistrationCarriesItsCustomersFieldsAndOnlyItsOwnMemo) {
    CDayRecord day;
    day.customers["A001"] = {"A001", "01011110001", {"김하나", "서울", "30대", "VIP"}};
    auto params = Reg("A001", "01011110001", "");
    params[7] = "김하나";
    params[8] = "서울";
    params[9] = "30대";
    params[10] = "VIP";
    day.requests = {Req(kT, "1014", params)};
    EXPECT_TRUE(CheckRegistrationsCarryTheirCustomer(day).empty());

    params[13] = "다시 전화";
    day.requests = {Req(kT, "1014", params)};
    EXPECT_EQ(CheckRegistrationsCarryTheirCustomer(day).size(), 1u) << "a memo nobody wrote";
    CAgentNote memo = Act(kT - 500, EAgentAct::kMemo, "01011110002");
    memo.memo = "다시 전화";
    day.notes = {memo};
    EXPECT_EQ(CheckRegistrationsCarryTheirCustomer(day).size(), 1u) << "the last customer's memo";
    day.notes[0].number = "01011110001";
    EXPECT_TRUE(CheckRegistrationsCarryTheirCustomer(day).empty());
    day.notes[0].number = "";
    EXPECT_TRUE(CheckRegistrationsCarryTheirCustomer(day).empty())
        << "a memo written before the customer was on the panel";
    day.notes[0].number = "01011110002";
    day.notes.push_back(Act(kT - 200, EAgentAct::kPickInformation));
    EXPECT_TRUE(CheckRegistrationsCarryTheirCustomer(day).empty())
        << "an information row picked after the memo names its customer";
    day.notes.pop_back();
    day.notes[0].number = "01011110001";

    params[8] = "부산";
    params[6] = "01011110002";
    day.requests = {Req(kT, "1014", params)};
    // The fields, and the memo written for the other number.
    const std::vector<CViolation> both = CheckRegistrationsCarryTheirCustomer(day);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].invariant, "registration-carries-its-customer");
    EXPECT_EQ(both[1].invariant, "registration-memo-is-its-customers");
}

TEST(DayChecks, EveryEndedCallLeavesOneRecordFileNamedFromItsTimes) {
    // Accepted at 09:00:05 (the 1013 arrived at 09:00:04.900), dialled at 09:00:05.100, its end
    // heard at 09:02:10.300.
    const int64_t accepted = ParseStampMs("2025-01-31T09:00:04.900");
    const int64_t dialled = ParseStampMs("2025-01-31T09:00:05.100");
    const int64_t heard = ParseStampMs("2025-01-31T09:02:10.300");
    const auto dayWith = [&](std::vector<CRecordFile> files, const std::string& reported) {
        CDayRecord day;
        CPhoneCall call = Outbound(0, "01011110001", kOut1, "A001", dialled, true, heard);
        Heard(call, heard, reported);
        day.phone.calls.push_back(call);
        day.requests.push_back(Req(accepted, "1013", {{15, "8"}}, "0000", {"0000", "ok", kOut1}));
        day.recordFiles = std::move(files);
        return day;
    };
    const std::string text = Text("OUT", kOut1, "01011110001", "A001");
    struct CCase {
        const char* what;
        std::vector<CRecordFile> files;
        std::string reported;
        size_t violations;
    };
    const CCase cases[] = {
        {"its file", {{"20250131_090005__20250131_090210.txt", text}}, text, 0},
        {"started a second early", {{"20250131_090004__20250131_090210.txt", text}}, text, 0},
        {"no file", {}, text, 1},
        {"two files",
         {{"20250131_090005__20250131_090210.txt", text},
          {"20250131_090005__20250131_090211.txt", text}},
         text,
         0 + 1},
        {"the start of another call", {{"20250131_085900__20250131_090210.txt", text}}, text, 1},
        {"start and end swapped", {{"20250131_090210__20250131_090005.txt", text}}, text, 1},
        {"a text the host lost: no file", {}, "", 0},
        {"a file for no call", {{"20250131_090000__20250131_090001.txt", "other"}}, text, 2},
        // A call shorter than a second after it, in the same seconds, wrote the same name: its
        // file replaced this one (it belongs to no call of this day, so it is reported once).
        {"replaced by a later call's",
         {{"20250131_090005__20250131_090210.txt", "later"}},
         text,
         1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckOneRecordFilePerEndedCall(dayWith(c.files, c.reported)).size(),
                  c.violations);
    }
    // An end reported as the application closed: its file may or may not have been written.
    for (const bool written : {true, false}) {
        CDayRecord day = dayWith({}, text);
        day.closedMs = heard;
        if (written) {
            day.recordFiles = {{"20250131_090005__20250131_090210.txt", text}};
        }
        EXPECT_TRUE(CheckOneRecordFilePerEndedCall(day).empty()) << written;
    }
}

TEST(DayChecks, TheRecallListsPagesSearchWithTheRecallSearch) {
    CDayRecord day;
    CAgentNote search = Act(kT, EAgentAct::kRecallSearch);
    search.filters = {"20251201", "20261231", "", "", "", "", ""};
    day.notes = {search};
    const std::map<int, std::string> sent = {{4, "20251201"}, {5, "20261231"}};
    day.requests = {Req(kT + 100, "1008", sent), Req(kT - 100, "1008", {{6, "0"}})};
    EXPECT_TRUE(CheckRecallPagesKeepTheSearch(day).empty());
    auto turned = sent;
    turned[6] = "01044440001";  // the number an SMS put where the search keeps its own
    day.requests.push_back(Req(kT + 200, "1008", turned));
    EXPECT_EQ(CheckRecallPagesKeepTheSearch(day).size(), 1u);
}

TEST(DayChecks, EveryCheckRunsAndTheLiveOnesAreKept) {
    CDayRecord day;
    EXPECT_TRUE(CheckDay(day).empty());
    day.unreadable.push_back("host journal line 3: x");
    day.live.push_back({"screen-agrees-with-the-phone", "after event 3"});
    day.requests.push_back(Req(kT, "1015", {{16, ""}}));
    const std::vector<CViolation> found = CheckDay(day);
    EXPECT_EQ(Count(found, "journals-readable"), 1u);
    EXPECT_EQ(Count(found, "screen-agrees-with-the-phone"), 1u);
    EXPECT_EQ(Count(found, "drop-notice-names-its-call"), 1u);
    EXPECT_EQ(found.size(), 3u);
    const std::vector<std::string> names = InvariantNames();
    for (const CViolation& v : found) {
        EXPECT_NE(std::find(names.begin(), names.end(), v.invariant), names.end()) << v.invariant;
    }
}

}  // namespace
}  // namespace kavro::agentday
