// Consult codes, statistics and every list query with paging, through CRequestProcess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

using Req = CRequestProcess;
using Strings = std::vector<std::string>;

// Both ends are included: Range('A', 41, 45) gives the five keys A041 to A045. A key with up to
// three digits takes four characters and the null, so the buffer has room to spare. If from is
// greater than to, the result is empty.
Strings Range(char prefix, int from, int to) {
    Strings keys;
    for (int i = from; i <= to; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%c%03d", prefix, i);
        keys.push_back(key);
    }
    return keys;
}

// The tests of this class log in and then just query, with no calls or registrations, so their
// expected rows are the simulator's starting data.
class ListTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        MustLogin(kAgent01);
    }
};

TEST_F(ListTest, ConsultCodesAndStatisticsAfterLogin) {
    const Outcome consult = Request(Req::REQ_CONSULT_CODE);
    ASSERT_EQ(consult.result, "0000");
    EXPECT_EQ(consult.items, (Strings{"0000.통화완료", "0001.재통화약속", "0002.가망고객",
                                      "0006.통화예약", "9001.부재중", "9002.연락안됨"}));
    const Outcome stats = Request(Req::REQ_STATISTICS);
    ASSERT_EQ(stats.result, "0000");
    // In order: calls, successes, no answers, reservations, completed, dropped.
    EXPECT_EQ(stats.items, (Strings{"10", "5", "3", "1", "2", "4"}));
    const Outcome count = Request(Req::REQ_RESULT_COUNT);
    ASSERT_EQ(count.result, "0000");
    EXPECT_EQ(count.param17, "3");
}

TEST_F(ListTest, PreviewTitlesCountCustomersNotCalledYet) {
    const Outcome titles = Request(Req::REQ_PREVIEW_TITLE);
    ASSERT_EQ(titles.result, "0000");
    // Title and count are joined by a dot, and a title may contain dots itself: "B.12.1" is title
    // B.12 with count 1, so the count begins after the last dot. A반 has 45 customers, of whom A001
    // and A002 have been called, which leaves 43.
    EXPECT_EQ(titles.items, (Strings{"A반.43", "B.12.1"}));
}

// Parameter 1 is the key to page from and is not part of the answer; parameter 3 is the direction,
// "1" forward and "0" back. A page holds up to 20 rows, and running off either end gives 9907 with
// no rows.
TEST_F(ListTest, PreviewListPagesForwardAndBackByKey) {
    Outcome page = Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "1"}});
    ASSERT_EQ(page.result, "0000");
    EXPECT_EQ(Keys(page), Range('A', 1, 20));
    EXPECT_EQ(page.rows[0], (Strings{"A001", "01010000001", "고객01", "서울", "30대", "일반"}));

    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A020"}, {2, "A반"}, {3, "1"}});
    EXPECT_EQ(Keys(page), Range('A', 21, 40));
    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A040"}, {2, "A반"}, {3, "1"}});
    EXPECT_EQ(Keys(page), Range('A', 41, 45));
    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A045"}, {2, "A반"}, {3, "1"}});
    EXPECT_EQ(page.result, "9907");
    EXPECT_TRUE(page.rows.empty());

    // Going back takes the 20 keys nearest to A041 and returns them in ascending order, so the
    // page is A021 to A040 and not A001 to A020.
    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A041"}, {2, "A반"}, {3, "0"}});
    EXPECT_EQ(Keys(page), Range('A', 21, 40));
    // Fewer than 20 keys lie before A010, so the page is short and is not filled up from A010
    // onwards.
    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A010"}, {2, "A반"}, {3, "0"}});
    EXPECT_EQ(Keys(page), Range('A', 1, 9));
    page = Request(Req::REQ_PREVIEW_LIST, {{1, "A001"}, {2, "A반"}, {3, "0"}});
    EXPECT_EQ(page.result, "9907");
    // The console's first preview page may come with an empty direction.
    page = Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, ""}});
    EXPECT_EQ(Keys(page), Range('A', 1, 20));
}

// A title that does not exist counts as an empty result (9907), while a direction the server does
// not know is a bad parameter (9901).
TEST_F(ListTest, PreviewListRefusals) {
    EXPECT_EQ(Request(Req::REQ_PREVIEW_LIST, {{2, "없는 제목"}, {3, "1"}}).result, "9907");
    EXPECT_EQ(Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "2"}}).result, "9901");
    EXPECT_EQ(Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "next"}}).result, "9901");
}

TEST_F(ListTest, DirectionOneGivesTheNextCustomerNotCalledYet) {
    Outcome one = Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "one"}});
    ASSERT_EQ(one.result, "0000");
    EXPECT_EQ(Keys(one), Strings{"A003"});  // A001 and A002 have history
    // B005 is the single customer of B.12 not called yet, which agrees with the count of 1 in the
    // title list.
    one = Request(Req::REQ_PREVIEW_LIST, {{2, "B.12"}, {3, "one"}});
    EXPECT_EQ(Keys(one), Strings{"B005"});
}

// Each row starts with the six customer columns of the preview list. Reservations and prospects
// add a time and have eight columns; completed rows have ten, with the time, agent, result and
// consult text.
TEST_F(ListTest, StateListsCarryTheirOwnColumns) {
    const Outcome resv = Request(Req::REQ_RESERVED_LIST, {{3, "1"}});
    ASSERT_EQ(resv.result, "0000");
    ASSERT_EQ(resv.rows.size(), 1u);
    EXPECT_EQ(resv.rows[0], (Strings{"B001", "01020000001", "예약고객", "부산", "40대", "VIP",
                                     "2026-01-05 14:30", "B.12"}));

    const Outcome prospects = Request(Req::REQ_PROSPECT_LIST, {{3, "1"}});
    ASSERT_EQ(prospects.result, "0000");
    EXPECT_EQ(Keys(prospects), Strings{"B003"});
    ASSERT_EQ(prospects.rows[0].size(), 8u);
    EXPECT_EQ(prospects.rows[0][6], "2025-12-03 10:00");

    const Outcome completed = Request(Req::REQ_COMPLETE_LIST, {{3, "1"}});
    ASSERT_EQ(completed.result, "0000");
    EXPECT_EQ(Keys(completed), (Strings{"A001", "B004"}));
    EXPECT_EQ(completed.rows[0],
              (Strings{"A001", "01010000001", "고객01", "서울", "30대", "일반", "2025-12-10 11:30",
                       "김상담", "1.통화성공", "0000.통화완료"}));
}

TEST_F(ListTest, RecallListAppliesItsSearchTexts) {
    struct Case {
        std::map<int, std::string> params;
        Strings keys;
    };
    // Parameters 4 and 5 bound the date and include both ends: B002 is found when both are
    // 20251201, and lost when the range starts a day later or ends a day earlier. The number
    // matches on a part of it, as "0000002" shows. Several texts must all match.
    const Case cases[] = {
        {{{3, "1"}}, {"B002"}},
        {{{3, "1"}, {4, "20251201"}, {5, "20251201"}}, {"B002"}},
        {{{3, "1"}, {4, "20251202"}}, {}},
        {{{3, "1"}, {5, "20251130"}}, {}},
        {{{3, "1"}, {6, "0000002"}}, {"B002"}},
        {{{3, "1"}, {6, "0109"}}, {}},
        {{{3, "1"}, {7, "재통화"}, {8, "대구"}}, {"B002"}},
        {{{3, "1"}, {10, "VIP"}}, {}},
    };
    for (const Case& c : cases) {
        const Outcome o = Request(Req::REQ_RECALL_LIST, c.params);
        EXPECT_EQ(Keys(o), c.keys);
        // A search that matches nothing is answered with 9907, not with success and an empty list.
        EXPECT_EQ(o.result, c.keys.empty() ? "9907" : "0000");
    }
}

TEST_F(ListTest, CompletedTitlesAndListFollowTheDateRangeAndTitle) {
    Outcome titles = Request(Req::REQ_COMPLETE_TITLE, {{3, "1"}});
    ASSERT_EQ(titles.result, "0000");
    EXPECT_EQ(titles.items, (Strings{"A반.1", "B.12.1"}));
    // A001 was completed on 10 December 2025 and stays in the range. B004 drops out here and is
    // missing from 2026 as well, so its completion lies before December. The direction can be left
    // out of a title query.
    titles = Request(Req::REQ_COMPLETE_TITLE, {{4, "20251201"}, {5, "20251231"}});
    EXPECT_EQ(titles.items, Strings{"A반.1"});
    EXPECT_EQ(Request(Req::REQ_COMPLETE_TITLE, {{4, "20260101"}}).result, "9907");

    Outcome list = Request(Req::REQ_COMPLETE_LIST, {{2, "B.12"}, {3, "1"}});
    EXPECT_EQ(Keys(list), Strings{"B004"});
    // The date range narrows the list as it does the titles, so the two stay in step for the
    // console.
    list = Request(Req::REQ_COMPLETE_LIST, {{3, "1"}, {4, "20251201"}, {5, "20251231"}});
    EXPECT_EQ(Keys(list), Strings{"A001"});
}

TEST_F(ListTest, CallHistoryIsNewestFirstWithResultTexts) {
    const Outcome history = Request(Req::REQ_CALL_HISTORY, {{1, "A001"}});
    ASSERT_EQ(history.result, "0000");
    ASSERT_EQ(history.rows.size(), 2u);
    EXPECT_EQ(history.rows[0], (Strings{"2025-12-10 11:30:00", "김상담", "1.통화성공",
                                        "0000.통화완료", "가입 완료"}));
    EXPECT_EQ(history.rows[1],
              (Strings{"2025-12-01 10:00:00", "김상담", "3.무응답", "9001.부재중", "첫 통화"}));
    // at() throws when the answer has no row, which fails the test instead of reading an element
    // that is not there.
    EXPECT_EQ(Request(Req::REQ_CALL_HISTORY, {{1, "A002"}}).rows.at(0).size(), 5u);
    EXPECT_EQ(Request(Req::REQ_CALL_HISTORY, {{1, "A003"}}).result, "9907");
    // An unknown customer gets the same 9907 as a known one without calls, so this reply cannot be
    // used to test whether a key exists.
    EXPECT_EQ(Request(Req::REQ_CALL_HISTORY, {{1, "ZZZ"}}).result, "9907");
}

TEST_F(ListTest, InformationQueryGivesThirteenColumns) {
    // The number is compared without its hyphens, so 010-1000-0001 finds 01010000001.
    Outcome info = Request(Req::REQ_INFO_QUERY, {{6, "010-1000-0001"}});
    ASSERT_EQ(info.result, "0000");
    ASSERT_EQ(info.rows.size(), 1u);
    // After the customer columns and the title come the details of the latest call. The "2" is the
    // number of calls and agrees with the two history rows of A001.
    EXPECT_EQ(info.rows[0], (Strings{"A001", "01010000001", "고객01", "서울", "30대", "일반", "A반",
                                     "2025-12-10 11:30", "1.통화성공", "0000.통화완료", "2",
                                     "김상담", "가입 완료"}));
    info = Request(Req::REQ_INFO_QUERY, {{6, "0215880000"}});
    ASSERT_EQ(info.rows.size(), 1u);
    EXPECT_EQ(info.rows[0].size(), 13u);
    EXPECT_EQ(info.rows[0][2], "대표번호");
    EXPECT_EQ(Request(Req::REQ_INFO_QUERY, {{6, "01077777777"}}).result, "9907");
    // An empty number is refused as a bad parameter, so it cannot match every customer; a number
    // nobody has gives 9907.
    EXPECT_EQ(Request(Req::REQ_INFO_QUERY, {{6, ""}}).result, "9901");
}

}  // namespace
}  // namespace kavro::simtest
