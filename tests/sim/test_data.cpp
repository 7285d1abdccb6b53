/*
 * Builds the text of the simulator's data file and talks to the simulator through the console's
 * protocol classes. Login and Request each fill a protocol object, run its Query and hand back
 * what it then holds, so a test can also examine a refusal. A successful Login stores the agent
 * and token in the session globals through UseIdentity; Request passes no identity of its own.
 */
#include "tests/sim/test_data.h"

#include <cstdio>

#include "foundation/session_globals.h"
#include "tools/kavro-sim/password_hash.h"

namespace kavro::simtest {

namespace {

// Stores a hash in place of the password. The caller supplies the salt, so the text does not
// depend on random data.
std::string AgentLine(const TestAgent& a, const char* salt) {
    return std::string(a.user) + " | " + a.service + " | " + a.name + " | " +
           sim::HashPasswordWithSalt(a.password, salt) + "\n";
}

}  // namespace

std::string MakeTestData() {
    std::string d;
    d += "[server]\n"
         "sftp_address = 127.0.0.1\n"
         "sftp_port = 2222\n"
         "sftp_directory = /upload/test\n"
         "sftp_account = rec-test\n"
         "use_record = 1\n"
         "no_answer_time = 55\n"
         "result_count = 3\n\n";
    d += "[agents]\n";
    d += AgentLine(kAgent01, "00112233445566778899aabbccddeeff");
    d += AgentLine(kAgent02, "0a0b0c0d");
    d += AgentLine(kAgent99, "99");
    d += "\n[call_results]\n1 | 통화성공\n2 | 결번\n3 | 무응답\n4 | 통화중\n10 | 기타\n";
    d += "\n[consult_codes]\n0000 | 통화완료\n0001 | 재통화약속\n0002 | 가망고객 | prospect\n"
         "0006 | 통화예약\n9001 | 부재중\n9002 | 연락안됨\n";
    d += "\n[statistics]\ncalls = 10\nsuccess = 5\nno_answer = 3\nreservation = 1\n"
         "completed = 2\ndropped = 4\n";
    d += "\n[customers]\n";
    // For i = 7 the line begins "A007 | A반 | 01010000007 | 고객07". The buffer leaves ample room; a
    // longer line would be cut, lose its newline and run into the next record.
    for (int i = 1; i <= 45; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "A%03d | A반 | 0101000%04d | 고객%02d | 서울 | 30대 | 일반\n", i, i, i);
        d += line;
    }
    d += "B001 | B.12 | 01020000001 | 예약고객 | 부산 | 40대 | VIP\n"
         "B002 | B.12 | 01020000002 | 재통화고객 | 대구 | 50대 | 우수\n"
         "B003 | B.12 | 01020000003 | 가망고객 | 인천 | 20대 | 신규\n"
         "B004 | B.12 | 01020000004 | 완료고객 | 광주 | 60대 | 일반\n"
         "B005 | B.12 | 01020000005 | 신규고객 | 대전 | 30대 |\n";
    // The last field may be empty, as for A002. The B001 line has one field more, the time of the
    // reservation.
    d += "\n[history]\n"
         "A001 | 20251201100000 | 김상담 | 3 | 9001 | 첫 통화\n"
         "A001 | 20251210113000 | 김상담 | 1 | 0000 | 가입 완료\n"
         "A002 | 20251202090000 | 이지원 | 3 | 9001 |\n"
         "B001 | 20251215150000 | 김상담 | 1 | 0006 | 예약 요청 | 20260105143000\n"
         "B002 | 20251201100000 | 김상담 | 1 | 0001 | 오후 재통화\n"
         "B003 | 20251203100000 | 이지원 | 1 | 0002 | 자료 발송\n"
         "B004 | 20251120160000 | 김상담 | 1 | 0000 | 완료\n";
    d += "\n[info]\nX001 | 0215880000 | 대표번호 | 서울 중구 | 대표 | - | 외부 |  |  |  | 0 |  | "
         "내부\n";
    return d;
}

void UseIdentity(const TestAgent& agent, const std::string& token) {
    g_strUserID.Set(agent.user);
    g_strSVCID.Set(agent.service);
    g_strAgentNm.Set(agent.name);
    g_strToken.Set(token);
}

// An empty password stands for the agent's own, so an empty one can't be tried through this
// helper. The globals change only if Query succeeds and the result is "0000"; a refused login
// leaves the earlier identity in place.
CLoginProcess Login(const TestAgent& agent, bool ignore, const std::string& password) {
    CLoginProcess login;
    login.m_LoginInfo.m_strUserID = agent.user;
    login.m_LoginInfo.m_strSvcID = agent.service;
    login.m_LoginInfo.m_strAgentNm = agent.name;
    login.m_LoginInfo.m_strPhoneNumber = "01099998888";
    login.m_LoginInfo.m_strPassword = password.empty() ? agent.password : password;
    login.m_LoginInfo.m_strIgnore = ignore ? "Ignore" : "";
    if (login.Query(true) && login.m_strResult == "0000") {
        UseIdentity(agent, login.m_strToken);
    }
    return login;
}

Outcome Request(int type, const std::map<int, std::string>& params) {
    CRequestProcess work;
    work.m_eReq = type;
    // Writes all 19 parameters, using an empty string for those not given: {{1, "A001"}} sets the
    // first and clears the rest. Numbers outside 1 to 19 are ignored.
    for (int n = 1; n <= 19; ++n) {
        auto it = params.find(n);
        work.Param(n) = it == params.end() ? std::string() : it->second;
    }
    Outcome o;
    o.ok = work.Query();
    o.result = work.m_strResult;
    o.error = work.m_strError;
    o.items = work.m_vtReplyItems;
    o.rows = work.m_vtReplyRows;
    o.param16 = work.m_strParam16;
    o.param17 = work.m_strParam17;
    return o;
}

std::vector<std::string> Keys(const Outcome& o) {
    std::vector<std::string> keys;
    for (const auto& row : o.rows) {
        // A row without columns gives an empty key, so positions in the result still match those
        // in o.rows.
        keys.push_back(row.empty() ? "" : row[0]);
    }
    return keys;
}

}  // namespace kavro::simtest
