// Call start, result registration, dropped calls and the result count, through
// CRequestProcess.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

using Req = CRequestProcess;
using Strings = std::vector<std::string>;

// Read from the same fine-grained clock as the simulator's: time() reads a coarse clock that
// can still show the previous second when the simulator's gettimeofday already shows the next.
std::string LocalStamp() {
    const time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    struct tm tm {};
    localtime_r(&now, &tm);
    // The format gives 14 digits, such as 20260110093000, and the terminating null makes 15, so 16
    // bytes hold it.
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

// A registration as the console's registration worker fills it.
std::map<int, std::string> Registration(const std::string& key, const std::string& number,
                                        const std::string& result, const std::string& consult,
                                        const std::string& memo = "메모",
                                        const std::string& reservation = "") {
    // The keys are the request's parameter numbers. The map is returned by value, so a test can
    // still change it: parameter 16, the call ID, starts empty and is filled in by the test that
    // registers a call it started. Parameter 4, the reservation time, stays empty unless the last
    // argument is given.
    return {{1, key},    {6, number}, {14, "1"},    {11, result}, {12, consult}, {7, "고객"},
            {8, "서울"}, {9, "30대"}, {10, "일반"}, {13, memo},   {16, ""},      {4, reservation}};
}

// Each test begins logged in as kAgent01 and compares against absolute figures. Without any call
// or registration the statistics are 10, 5, 3, 1, 2, 4 and the result count is 3, so a change to
// the simulator's starting data moves the expectations here and in the list tests.
class CallTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        MustLogin(kAgent01);
    }
};

// Each start is bracketed by two local stamps, and the first 14 characters of its ID must lie
// between them. Comparing as strings works because fixed-width digits from year to second sort in
// time order. Several of the 12 calls can fall within one second, so the date and time alone would
// not make the IDs unique; the set shrinks if two are equal.
TEST_F(CallTest, CallIdsBeginWithTheLocalDateTimeAndAreUnique) {
    std::set<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        const std::string before = LocalStamp();
        const Outcome start =
            Request(Req::REQ_CALL_START, {{6, "01010000003"}, {15, "8"}, {19, "3"}});
        const std::string after = LocalStamp();
        ASSERT_EQ(start.result, "0000");
        // Without this check a shorter ID would merely give a shorter stamp, and the comparisons
        // below would mislead.
        ASSERT_GE(start.param16.size(), 14u);
        const std::string stamp = start.param16.substr(0, 14);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        ids.insert(start.param16);
    }
    EXPECT_EQ(ids.size(), 12u);
}

// An empty number and a repeated call ID are both answered with 9925, so the code alone does not
// tell the two apart.
TEST_F(CallTest, CallStartRefusals) {
    EXPECT_EQ(Request(Req::REQ_CALL_START, {{6, ""}, {15, "8"}}).result, "9925");
    // An inbound call brings its own ID; the server keeps it and refuses it a second time.
    const Outcome inbound =
        Request(Req::REQ_CALL_START, {{16, "20251222101010123456"}, {6, "0215880000"}, {15, "6"}});
    EXPECT_EQ(inbound.result, "0000");
    EXPECT_EQ(inbound.param16, "20251222101010123456");
    EXPECT_EQ(
        Request(Req::REQ_CALL_START, {{16, "20251222101010123456"}, {6, "0215880000"}}).result,
        "9925");
}

TEST_F(CallTest, RegistrationGoesIntoHistoryAndAnswersWithCounts) {
    const Outcome start = Request(Req::REQ_CALL_START, {{6, "01010000003"}, {15, "8"}});
    auto reg = Registration("A003", "01010000003", "3", "9001", "받지 않음");
    // Ties the registration to the call started above; the helper leaves this parameter empty.
    reg[16] = start.param16;
    const Outcome done = Request(Req::REQ_CALL_RESULT, reg);
    ASSERT_EQ(done.result, "0000");
    // calls 10+1, success 5, no_answer 3+1, reservation 1, completed 2, dropped 4
    EXPECT_EQ(done.items, (Strings{"11", "5", "4", "1", "2", "4"}));

    const Outcome history = Request(Req::REQ_CALL_HISTORY, {{1, "A003"}});
    // Stops the test here if the row is missing, since indexing an empty vector below would be
    // undefined behaviour.
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0][1], "김상담");
    EXPECT_EQ(history.rows[0][2], "3.무응답");
    EXPECT_EQ(history.rows[0][3], "9001.부재중");
    EXPECT_EQ(history.rows[0][4], "받지 않음");
    // A003 is called now: "one" moves on, and the title count drops.
    EXPECT_EQ(Keys(Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "one"}})), Strings{"A004"});
    // The title begins with 43 customers not called yet: 45 in all, less A001 and A002, which have
    // history. Registering A003 leaves 42. An empty reply makes at() throw, which fails the test
    // instead of reading past the end.
    EXPECT_EQ(Request(Req::REQ_PREVIEW_TITLE).items.at(0), "A반.42");
}

TEST_F(CallTest, SuccessWithConsult0000CompletesTheCustomer) {
    ASSERT_EQ(
        Request(Req::REQ_CALL_RESULT, Registration("A010", "01010000010", "1", "0000")).result,
        "0000");
    // The title filter keeps B004, the completed customer of B.12, out of the answer, so A010 is
    // the one addition to A001.
    const Outcome completed = Request(Req::REQ_COMPLETE_LIST, {{2, "A반"}, {3, "1"}});
    EXPECT_EQ(Keys(completed), (Strings{"A001", "A010"}));
    EXPECT_EQ(completed.rows[1][8], "1.통화성공");
    EXPECT_EQ(completed.rows[1][9], "0000.통화완료");
    // Success goes from 5 to 6 and completed from 2 to 3. The number of calls stays 10 because no
    // call start was requested; a registration by itself does not add a call.
    EXPECT_EQ(Request(Req::REQ_STATISTICS).items, (Strings{"10", "6", "3", "1", "3", "4"}));
}

// Consult code 0006 needs a real date and time in parameter 4. It is tried empty, then with month
// 13, day 32 and hour 25, and then valid. The same customer serves all three attempts, so a
// refusal must not stand in the way of a later correct registration.
TEST_F(CallTest, ReservationNeedsItsDateTimeAndJoinsTheReservationList) {
    EXPECT_EQ(
        Request(Req::REQ_CALL_RESULT, Registration("A011", "01010000011", "1", "0006")).result,
        "9901");
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT,
                      Registration("A011", "01010000011", "1", "0006", "", "20261332250000"))
                  .result,
              "9901");
    ASSERT_EQ(Request(Req::REQ_CALL_RESULT,
                      Registration("A011", "01010000011", "1", "0006", "", "20260110093000"))
                  .result,
              "0000");
    // The starting data has B001 alone, reserved for 5 January. A011 is reserved for 10 January
    // yet comes first, so the list runs in key order, not by appointment time.
    const Outcome resv = Request(Req::REQ_RESERVED_LIST, {{3, "1"}});
    ASSERT_EQ(Keys(resv), (Strings{"A011", "B001"}));
    // The list shows the time without its seconds: 20260110093000 becomes 2026-01-10 09:30.
    EXPECT_EQ(resv.rows[0][6], "2026-01-10 09:30");
}

// An unknown customer key gives 9926. An unknown result, an unknown consult code, and a
// registration with neither key nor number each give 9901.
TEST_F(CallTest, RegistrationRefusals) {
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT, Registration("NOPE", "0101", "1", "0000")).result,
              "9926");
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT, Registration("A012", "0101", "7", "0000")).result,
              "9901");
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT, Registration("A012", "0101", "1", "5555")).result,
              "9901");
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT, Registration("", "", "1", "0000")).result, "9901");
    // Nothing was recorded by the refused registrations.
    EXPECT_EQ(Request(Req::REQ_CALL_HISTORY, {{1, "A012"}}).result, "9907");
    // Still the starting count, so no refused attempt was counted either.
    EXPECT_EQ(Request(Req::REQ_RESULT_COUNT).param17, "3");
}

// With an empty key the number is enough: the server makes a customer under a key of its own. The
// number is sent with hyphens and found again without them.
TEST_F(CallTest, RegistrationWithoutKeyCreatesACustomer) {
    ASSERT_EQ(Request(Req::REQ_CALL_RESULT, Registration("", "010-5555-1234", "1", "0002")).result,
              "0000");
    const Outcome info = Request(Req::REQ_INFO_QUERY, {{6, "01055551234"}});
    ASSERT_EQ(info.rows.size(), 1u);
    EXPECT_EQ(info.rows[0][0], "N00001");
    EXPECT_EQ(info.rows[0][6], "직접등록");
    EXPECT_EQ(info.rows[0][9], "0002.가망고객");
    // Consult code 0002 also puts the new customer on the prospect list, after B003 in key order.
    EXPECT_EQ(Keys(Request(Req::REQ_PROSPECT_LIST, {{3, "1"}})), (Strings{"B003", "N00001"}));
}

// An & or ^ copied unchanged into a history reply could split the memo into extra columns or rows.
// Each comes back as a space, and the row keeps its five columns.
TEST_F(CallTest, MemoWithSeparatorsIsStoredWithoutBreakingReplies) {
    ASSERT_EQ(
        Request(Req::REQ_CALL_RESULT, Registration("A013", "01010000013", "1", "0001", "a&b^c"))
            .result,
        "0000");
    const Outcome history = Request(Req::REQ_CALL_HISTORY, {{1, "A013"}});
    ASSERT_EQ(history.rows.size(), 1u);
    ASSERT_EQ(history.rows[0].size(), 5u);
    EXPECT_EQ(history.rows[0][4], "a b c");
    EXPECT_EQ(history.rows[0][3], "0001.재통화약속");
}

// Results 3 and 4 both count. The two registration replies are not checked themselves; the step
// from 3 to 5 shows that both were taken.
TEST_F(CallTest, ResultCountMovesWithRegistrations) {
    EXPECT_EQ(Request(Req::REQ_RESULT_COUNT).param17, "3");
    Request(Req::REQ_CALL_RESULT, Registration("A020", "01010000020", "3", "9001"));
    Request(Req::REQ_CALL_RESULT, Registration("A021", "01010000021", "4", "9001"));
    EXPECT_EQ(Request(Req::REQ_RESULT_COUNT).param17, "5");
}

TEST_F(CallTest, DropAnswersWithCounts) {
    const Outcome start = Request(Req::REQ_CALL_START, {{6, "01010000030"}, {15, "8"}});
    const Outcome drop =
        Request(Req::REQ_CALL_DROP, {{16, start.param16}, {18, "7"}, {19, "7"}, {15, "8"}});
    ASSERT_EQ(drop.result, "0000");
    // The started call raises the first figure from 10 to 11 and the drop raises the last from 4
    // to 5. The figures between do not move, as a drop registers no result.
    EXPECT_EQ(drop.items, (Strings{"11", "5", "3", "1", "2", "5"}));
    EXPECT_EQ(Request(Req::REQ_CALL_DROP, {{16, ""}, {15, "8"}}).result, "9901");
}

TEST_F(CallTest, StateListsPageLikeThePreviewList) {
    // 22 new recall appointments join B002: 23 recalls, A001..A022 first in key order.
    for (int i = 1; i <= 22; ++i) {
        char key[16];  // room for any int: GCC checks the format against the whole range
        std::snprintf(key, sizeof key, "A%03d", i);
        ASSERT_EQ(Request(Req::REQ_CALL_RESULT, Registration(key, "0101", "1", "0001")).result,
                  "0000");
    }
    const Outcome first = Request(Req::REQ_RECALL_LIST, {{3, "1"}});
    ASSERT_EQ(first.rows.size(), 20u);
    EXPECT_EQ(first.rows.front()[0], "A001");
    EXPECT_EQ(first.rows.back()[0], "A020");
    const Outcome second = Request(Req::REQ_RECALL_LIST, {{1, "A020"}, {3, "1"}});
    EXPECT_EQ(Keys(second), (Strings{"A021", "A022", "B002"}));
    const Outcome back = Request(Req::REQ_RECALL_LIST, {{1, "A021"}, {3, "0"}});
    EXPECT_EQ(Keys(back), Keys(first));
    // A001 was completed; its new recall appointment moved it out of the completed list.
    EXPECT_EQ(Keys(Request(Req::REQ_COMPLETE_LIST, {{3, "1"}})), Strings{"B004"});
}

// The registration by kAgent01 would show as 6 successes, 3 completed and a result count of 4.
// After the second login the starting figures are expected, so nothing of it may reach kAgent02.
TEST_F(CallTest, CountsBelongToTheAgent) {
    Request(Req::REQ_CALL_RESULT, Registration("A022", "01010000022", "1", "0000"));
    MustLogin(kAgent02);
    EXPECT_EQ(Request(Req::REQ_STATISTICS).items, (Strings{"10", "5", "3", "1", "2", "4"}));
    EXPECT_EQ(Request(Req::REQ_RESULT_COUNT).param17, "3");
}

}  // namespace
}  // namespace kavro::simtest
