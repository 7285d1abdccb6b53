// The registry of entry-point handlers, replaced while host threads call it.
#include "host/entry_handlers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace kavro::host;

namespace {

// Checks a process-wide registry of optional handlers that the Run functions call, with the bool
// result telling the caller whether a handler was there. Tests install handlers by giving Amend a
// lambda that edits the current set, so fields it leaves alone stay as they were. The handlers
// capture test locals by reference, so TearDown uninstalls them before a later call could reach
// dead variables. The registry function is written with its full namespace because the fixture's
// own name hides it.
class EntryHandlers : public ::testing::Test {
  protected:
    void TearDown() override { kavro::host::EntryHandlers().Uninstall(); }
};

TEST_F(EntryHandlers, WithoutHandlersNothingRunsAndTheCallerIsTold) {
    kavro::host::EntryHandlers().Uninstall();
    EXPECT_FALSE(RunReturnNative(0, ""));
    EXPECT_FALSE(RunIncomingNumber("010"));
    EXPECT_FALSE(RunInboundOffhook());
    EXPECT_FALSE(RunDisconnectCall("info"));
}

TEST_F(EntryHandlers, EachEntryReachesItsOwnHandlerWithItsArguments) {
    std::string seen;
    // Four separate edits rather than one: the combined string below comes out complete only if a
    // later Amend keeps what earlier ones installed.
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.ReturnNative = [&](int type, const std::string& text) {
            seen += "rn:" + std::to_string(type) + ":" + text + ";";
        };
    });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.IncomingNumber = [&](const std::string& n) { seen += "in:" + n + ";"; };
    });
    kavro::host::EntryHandlers().Amend(
        [&](kavro::host::CEntryHandlers& h) { h.InboundOffhook = [&] { seen += "off;"; }; });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.DisconnectCall = [&](const std::string& t) { seen += "dc:" + t + ";"; };
    });
    EXPECT_TRUE(RunReturnNative(1, "CAMERA"));
    EXPECT_TRUE(RunIncomingNumber("01012345678"));
    EXPECT_TRUE(RunInboundOffhook());
    EXPECT_TRUE(RunDisconnectCall("a__b"));
    EXPECT_EQ(seen, "rn:1:CAMERA;in:01012345678;off;dc:a__b;");

    kavro::host::EntryHandlers().Amend(
        [&](kavro::host::CEntryHandlers& h) { h.DisconnectCall = nullptr; });
    EXPECT_FALSE(RunDisconnectCall("x"));
    EXPECT_TRUE(RunInboundOffhook());  // the others stay installed
}

TEST_F(EntryHandlers, ReplacingWhileHostThreadsCallRunsOneOfTheHandlersEveryTime) {
    std::atomic<int> oldRuns{0};
    std::atomic<int> newRuns{0};
    std::atomic<int> unhandled{0};
    // Installed before the threads start; otherwise their first calls could find no handler and
    // count as unhandled.
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.DisconnectCall = [&](const std::string&) { oldRuns++; };
    });

    constexpr int kThreads = 8;
    constexpr int kCalls = 2000;
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i) {
                if (!RunDisconnectCall("info"))
                    unhandled++;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        if (i % 2 == 0) {
            kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
                h.DisconnectCall = [&](const std::string&) { newRuns++; };
            });
        } else {
            kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
                h.DisconnectCall = [&](const std::string&) { oldRuns++; };
            });
        }
    }
    // The loop ends with i = 199, which is odd and installs the oldRuns handler, so this extra
    // replacement makes newRuns the known final one.
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.DisconnectCall = [&](const std::string&) { newRuns++; };
    });
    for (auto& h : hosts)
        h.join();

    EXPECT_EQ(unhandled.load(), 0);
    // Both counters together must reach 8 * 2000 = 16000, so a call that ran two handlers would
    // show up as well as one that ran none.
    EXPECT_EQ(oldRuns.load() + newRuns.load(), kThreads * kCalls);
    const int before = newRuns.load();
    EXPECT_TRUE(RunDisconnectCall("after"));
    EXPECT_EQ(newRuns.load(), before + 1) << "the last installed handler serves later calls";
}

}  // namespace
