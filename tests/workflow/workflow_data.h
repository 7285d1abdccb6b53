// The small data set of the workflow tests and its demo agents.
#pragma once

#include <string>

namespace kavro::workflow::test {

struct CTestAgent {
    const char* user;
    const char* service;
    const char* name;
    const char* password;
};

// The demo agents of the simulator (their hashes are those of the default seed).
inline constexpr CTestAgent kAgent01{"agent01", "svc01", "김상담", "demo0101"};
inline constexpr CTestAgent kAgent02{"agent02", "svc01", "이지원", "demo0202"};
inline constexpr CTestAgent kAgent99{"99abc", "svc99", "박테스트", "demo9999"};

// No-answer time 55, recording uploads on. Customers:
//  - "A반": A001..A045, never called (pages of 20, 20 and 5); A001's field 1 has exactly 10
//    characters and field 2 has 11; A002 (telephone 01011110002) has one no-answer call.
//  - "R반": R001..R019, each with a call reservation (a reservation list of 19 rows).
//  - "P반": P001..P003 prospects.
//  - "C반": C001..C003 recalls called on 2025-12-0x.
//  - "D반": D001, D002 completed on 2025-12-10 and 2025-12-11.
// Information rows: X001 for 01011110002 with a memo of 12 characters.
// Statistics: calls 42, success 17, reservation 4 (in reply order), dropped 11.
std::string WorkflowTestData();

// The 10- and 11-character customer fields of A001.
inline constexpr const char* kTenCharacters = "가나다라마바사아자차";
inline constexpr const char* kElevenCharacters = "서울특별시강남구역삼동";

}  // namespace kavro::workflow::test
