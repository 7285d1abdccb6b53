// The shared values a screen shows tell it of a change themselves: their change function runs
// once for every store that really changes the value, never for one that stores the same.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/session_globals.h"
#include "foundation/shared_text.h"
#include "foundation/status_signal.h"
#include "foundation/watched_atomic.h"

namespace {

std::atomic<int> g_nChanges{0};
void CountChange() {
    ++g_nChanges;
}

TEST(SharedValueTest, OnlyARealChangeCallsTheChangeFunction) {
    g_nChanges = 0;
    CSharedText text("a", &CountChange);
    text.Set("a");
    EXPECT_EQ(0, g_nChanges.load());
    text.Set("b");
    text.Set("b");
    EXPECT_EQ(1, g_nChanges.load());
    EXPECT_EQ("b", text.Get());

    CWatchedAtomic<int32_t> counter{0, &CountChange};
    counter = 0;
    counter.store(0);
    EXPECT_EQ(1, g_nChanges.load());
    counter = 7;
    counter.store(counter.load() - 1);
    EXPECT_EQ(3, g_nChanges.load());
    EXPECT_EQ(6, static_cast<int32_t>(counter));
    // The other operations of std::atomic its writers may use.
    ++counter;
    counter--;
    counter.fetch_add(0);
    EXPECT_EQ(5, g_nChanges.load());
    EXPECT_EQ(6, counter.exchange(6));
    int32_t expected = 5;
    EXPECT_FALSE(counter.compare_exchange_strong(expected, 9));
    EXPECT_EQ(6, expected);
    EXPECT_TRUE(counter.compare_exchange_strong(expected, 9));
    EXPECT_EQ(6, g_nChanges.load());
    EXPECT_EQ(9, counter.load());

    // Threads that store at once: one call per store that changed the value, so the value
    // ends where as many flips from false leave it.
    CWatchedAtomic<bool> flag{false, &CountChange};
    g_nChanges = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&flag, t] {
            for (int i = 0; i < 100; ++i) {
                flag = ((i + t) % 2) == 0;
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(g_nChanges.load() % 2 == 1, flag.load()) << g_nChanges.load() << " changes";
    EXPECT_LE(g_nChanges.load(), 400);
}

// The status the lobby shows moves the status signal; other shared texts do not.
TEST(SharedValueTest, TheStatusGlobalsMoveTheStatusSignal) {
    struct CCase {
        const char* what;
        void (*change)();
    };
    const CCase cases[] = {
        {"state text", [] { g_strNowState.Set(g_strNowState.Get() + "x"); }},
        {"state picture", [] { g_strStateIcon.Set(g_strStateIcon.Get() + "x"); }},
        {"records left", [] { g_nRecordRemainCount = g_nRecordRemainCount.load() + 1; }},
        {"records sent", [] { g_nRecordSendCount = g_nRecordSendCount.load() + 1; }},
        {"new results", [] { g_bResImage = !g_bResImage.load(); }},
        {"call flag", [] { g_bIsCalling = !g_bIsCalling.load(); }},
    };
    for (const CCase& c : cases) {
        const uint64_t before = StatusSignal().Version();
        c.change();
        EXPECT_GT(StatusSignal().Version(), before) << c.what;
    }
    const uint64_t before = StatusSignal().Version();
    g_strToken.Set(g_strToken.Get() + "x");
    g_nRecordSendCount = g_nRecordSendCount.load();
    EXPECT_EQ(StatusSignal().Version(), before);
}

}  // namespace
