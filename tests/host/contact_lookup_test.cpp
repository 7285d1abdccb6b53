// Hand-over of the host's contact-lookup answer to the waiting outbound worker.
#include "host/contact_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/session_globals.h"

using namespace std::chrono_literals;
using kavro::host::BeginContactLookup;
using kavro::host::DeliverContactName;
using kavro::host::FindContactName;
using kavro::host::WaitContactName;

namespace {

// Returns a copy made under g_muWait, so the caller compares it without holding the lock.
std::string FindAddress() {
    std::lock_guard<std::mutex> lock(g_muWait);
    return g_strFindAddress;
}

TEST(ContactLookup, AnswerArrivingBeforeTheWaitIsKept) {
    const auto ticket = BeginContactLookup();
    DeliverContactName("홍길동");
    std::string name;
    // With a bound of 0 ms this can only succeed if the answer was kept from before the wait.
    ASSERT_TRUE(WaitContactName(ticket, 0ms, &name));
    EXPECT_EQ(name, "홍길동");
    EXPECT_EQ(FindAddress(), "홍길동");
}

TEST(ContactLookup, AnswerFromAnotherThreadWakesTheWaiter) {
    const auto ticket = BeginContactLookup();
    std::thread host([] {
        std::this_thread::sleep_for(20ms);
        DeliverContactName("김고객");
    });
    std::string name;
    const bool arrived = WaitContactName(ticket, 10s, &name);
    // Joined before the ASSERT, because a failed ASSERT returns at once and destroying a joinable
    // thread calls std::terminate.
    host.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(name, "김고객");
}

TEST(ContactLookup, NoAnswerTimesOutAndLeavesNoEarlierName) {
    auto first = BeginContactLookup();
    DeliverContactName("이전 통화");
    // The name output is optional; nullptr asks only whether an answer came.
    ASSERT_TRUE(WaitContactName(first, 0ms, nullptr));

    const auto ticket = BeginContactLookup();
    EXPECT_EQ(FindAddress(), "") << "a new lookup must forget the previous call's contact";
    std::string name = "unchanged";
    EXPECT_FALSE(WaitContactName(ticket, 30ms, &name));
    // A timeout leaves the caller's string as it was.
    EXPECT_EQ(name, "unchanged");
}

TEST(ContactLookup, ReplacedLookupDoesNotTakeTheNewAnswer) {
    const auto old = BeginContactLookup();
    const auto current = BeginContactLookup();
    DeliverContactName("새 답");
    // The delivery belongs to the newest lookup, so the older ticket stays unanswered although a
    // name has arrived.
    EXPECT_FALSE(WaitContactName(old, 0ms, nullptr));
    std::string name;
    EXPECT_TRUE(WaitContactName(current, 0ms, &name));
    EXPECT_EQ(name, "새 답");
}

TEST(ContactLookup, FindContactNameHandlesAnswersInsideTheRequestAndLater) {
    bool answered = false;
    // The host answers synchronously, on the asking thread, before any wait begins.
    EXPECT_EQ(FindContactName("01012345678", 1s, &answered,
                              [](const std::string& n) { DeliverContactName("즉시 " + n); }),
              "즉시 01012345678");
    EXPECT_TRUE(answered);

    // An empty answer is an answer, not a timeout.
    std::thread responder;
    EXPECT_EQ(FindContactName("0101", 10s, &answered,
                              [&responder](const std::string&) {
                                  // Kept in the outer variable so that the thread can be joined
                                  // after FindContactName has returned.
                                  responder = std::thread([] { DeliverContactName(""); });
                              }),
              "");
    responder.join();
    EXPECT_TRUE(answered);

    // The request does nothing, so the 20 ms run out. The text is "" as in the case above, and
    // only answered, which goes from true back to false, tells the two apart.
    EXPECT_EQ(FindContactName("0102", 20ms, &answered, [](const std::string&) {}), "");
    EXPECT_FALSE(answered);
}

TEST(ContactLookup, ManyHandOversWithAnswersRacingTheWaitLoseNone) {
    constexpr int kRounds = 300;
    int lost = 0;
    for (int i = 0; i < kRounds; ++i) {
        // A different name in each round makes an answer left over from an earlier round show up
        // as a mismatch.
        const std::string expected = "name" + std::to_string(i);
        std::thread responder;
        bool answered = false;
        const std::string got =
            FindContactName(expected, 10s, &answered, [&responder, i](const std::string& n) {
                responder = std::thread([n, i] {
                    // Rounds 0, 3, 6 and so on yield first, which varies whether the answer comes
                    // before or during the wait.
                    if (i % 3 == 0)
                        std::this_thread::yield();
                    DeliverContactName(n);
                });
            });
        responder.join();
        if (!answered || got != expected) {
            ++lost;
        }
    }
    EXPECT_EQ(lost, 0);
}

}  // namespace
