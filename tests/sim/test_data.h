// The small data set of the simulator tests, and helpers that talk to the simulator through
// the console's own protocol classes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "protocol/login_process.h"
#include "protocol/request_process.h"

namespace kavro::simtest {

// Agents of the test data.
struct TestAgent {
    const char* user;
    const char* service;
    const char* name;
    const char* password;
};
constexpr TestAgent kAgent01{"agent01", "svc01", "김상담", "pw-agent01"};
constexpr TestAgent kAgent02{"agent02", "svc01", "이지원", "pw-agent02"};
constexpr TestAgent kAgent99{"99abc", "svc99", "박테스트", "pw-99abc"};

// Title "A반": 45 customers A001..A045 (phones 01010000001..), A001 completed
// (3/9001 then 1/0000 on 2025-12-10), A002 one no-answer (3/9001).
// Title "B.12": B001 reservation (1/0006 for 2026-01-05 14:30), B002 recall (1/0001 on
// 2025-12-01), B003 prospect (1/0002), B004 completed on 2025-11-20, B005 not called.
// Statistics: calls 10, success 5, no_answer 3, reservation 1, completed 2, dropped 4.
// result_count 3; info row X001 for 0215880000.
std::string MakeTestData();

// Logs in through CLoginProcess; fills the session globals on success.
CLoginProcess Login(const TestAgent& agent, bool ignore = false, const std::string& password = {});
// Sets the session globals as the console's login completion does.
void UseIdentity(const TestAgent& agent, const std::string& token);

// Runs one work request of the given type with parameters P1..P19 by number.
struct Outcome {
    bool ok = false;  // Query's result
    std::string result;
    std::string error;
    std::vector<std::string> items;
    std::vector<std::vector<std::string>> rows;
    std::string param16;
    std::string param17;
};
Outcome Request(int type, const std::map<int, std::string>& params = {});

// Column 0 of every row.
std::vector<std::string> Keys(const Outcome& o);

}  // namespace kavro::simtest
