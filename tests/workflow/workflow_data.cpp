/*
 * Builds the simulator's data file as one string, section after section, from the server settings
 * to the information rows. The sections refer to each other: history rows name a customer by key,
 * and the information row carries the telephone number of A002. A key, number or loop limit
 * changed in one section therefore has to be changed in the others, and in the tests that count
 * the rows.
 */
#include "tests/workflow/workflow_data.h"

#include <cstdio>

namespace kavro::workflow::test {

std::string WorkflowTestData() {
    std::string d =
        "[server]\n"
        "sftp_address = 127.0.0.1\n"
        "sftp_port = 2222\n"
        "sftp_directory = /upload/wf\n"
        "sftp_account = wf-rec\n"
        "use_record = 1\n"
        "no_answer_time = 55\n"
        "result_count = 2\n\n"
        "[agents]\n"
        "agent01 | svc01 | 김상담 | "
        "sha256$bc7fd50a32904aeb52fd1069746d5028$"
        "60e9b3d25b55c7b2126d4b6d3cd070d7caea2a5610cd742bdda923145afa01d6\n"
        "agent02 | svc01 | 이지원 | "
        "sha256$e82c58299f9aa940edcaffcb3476a2ad$"
        "e4061ebe529c950d60bedcca869d73e8fb104f5af1cacbd322f9171beb445b99\n"
        "99abc | svc99 | 박테스트 | "
        "sha256$ca018387d7aed1b13e02e277c2b515b0$"
        "ba57ce93cd13d1227f08f492df5724c9297215bbe00e91eb1cd60e3c8a21bed2\n\n"
        "[call_results]\n1 | 통화성공\n2 | 결번\n3 | 무응답\n4 | 통화중\n10 | 기타\n\n"
        "[consult_codes]\n0000 | 통화완료\n0001 | 재통화약속\n0002 | 가망고객 | prospect\n"
        "0006 | 통화예약\n9001 | 부재중\n9002 | 연락안됨\n\n"
        "[statistics]\ncalls = 42\nsuccess = 17\nreservation = 4\ndropped = 11\n\n"
        "[customers]\n";
    // snprintf cuts a longer row at 255 bytes, which would also drop its newline and join it to
    // the next row. Hangul takes 3 bytes a character in UTF-8, so the two long fields of A001 need
    // 30 and 33 bytes and fit easily.
    char line[256];
    std::snprintf(line, sizeof line, "A001 | A반 | 01011110001 | 김하나 | %s | %s | VIP\n",
                  kTenCharacters, kElevenCharacters);
    d += line;
    // Starts at 2 because A001 is written above with its special fields. For i = 2 the row gets
    // key A002 and number 01011110002.
    for (int i = 2; i <= 45; ++i) {
        std::snprintf(line, sizeof line,
                      "A%03d | A반 | 010111100%02d | 고객%02d | 서울 | 30대 | 일반\n", i, i, i);
        d += line;
    }
    for (int i = 1; i <= 19; ++i) {
        std::snprintf(line, sizeof line,
                      "R%03d | R반 | 010222200%02d | 예약%02d | 부산 | 40대 | 우수\n", i, i, i);
        d += line;
    }
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(line, sizeof line,
                      "P%03d | P반 | 010333300%02d | 가망%02d | 대구 | 20대 | 신규\n", i, i, i);
        d += line;
        std::snprintf(line, sizeof line,
                      "C%03d | C반 | 010444400%02d | 재통%02d | 인천 | 50대 | 일반\n", i, i, i);
        d += line;
    }
    d += "D001 | D반 | 01055550001 | 완료01 | 광주 | 60대 | 일반\n"
         "D002 | D반 | 01055550002 | 완료02 | 광주 | 60대 | 일반\n\n";
    d += "[history]\n"
         "A002 | 20251201100000 | 김상담 | 3 | 9001 | 신호만 감\n";
    // The limit matches the 19 R customers above. The index is also the day of the month, so it
    // could not go beyond 31.
    for (int i = 1; i <= 19; ++i) {
        std::snprintf(line, sizeof line,
                      "R%03d | 202512%02d100000 | 김상담 | 1 | 0006 | 예약 요청 | 20260105143000\n",
                      i, i);
        d += line;
    }
    // The day has a single digit after a fixed 0, so this pattern holds only up to 9; 10 would
    // make the time stamp one digit too long.
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(line, sizeof line,
                      "P%03d | 2025120%d100000 | 김상담 | 1 | 0002 | 자료 발송\n", i, i);
        d += line;
        std::snprintf(line, sizeof line,
                      "C%03d | 2025120%d110000 | 김상담 | 1 | 0001 | 오후에 다시\n", i, i);
        d += line;
    }
    d += "D001 | 20251209100000 | 김상담 | 3 | 9001 | 부재\n"
         "D001 | 20251210100000 | 김상담 | 1 | 0000 | 가입 완료\n"
         "D002 | 20251211100000 | 이지원 | 1 | 0000 | 가입 완료\n\n";
    d += "[info]\n"
         "X001 | 01011110002 | 외부 고객 | 경기 | 40대 | 주의 | 외부 조회 | 2025-10-14 11:20 | "
         "1.통화성공 | 0000.통화완료 | 3 | 김상담 | 수납 안내를 거부한 고객임\n";
    return d;
}

}  // namespace kavro::workflow::test
