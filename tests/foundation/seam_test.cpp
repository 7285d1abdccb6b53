// The seam a lower layer calls a higher one through: install, amend, uninstall back to the
// defaults, the scoped guard of the tests, and callers on other threads while it is replaced.
#include "foundation/seam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kavro::foundation::CallIfSet;
using kavro::foundation::CSeam;
using kavro::foundation::CSeamGuard;

struct COps {
    std::function<std::string()> name;
    std::function<void(int)> count;
};

// Leaves count empty, so a test can tell a set that came from here from one in which count was
// installed.
COps Defaults() {
    COps ops;
    ops.name = [] { return std::string("default"); };
    return ops;
}

TEST(Seam, InstallAmendAndUninstallKeepTheEntriesTheyDoNotName) {
    CSeam<COps> seam(&Defaults);
    EXPECT_EQ(seam.Get()->name(), "default");
    // An empty entry is skipped and reported as false; calling an empty std::function directly
    // would throw std::bad_function_call.
    EXPECT_FALSE(CallIfSet(seam.Get()->count, 1));

    int counted = 0;
    seam.Amend([&counted](COps& ops) { ops.count = [&counted](int n) { counted += n; }; });
    EXPECT_EQ(seam.Get()->name(), "default") << "Amend keeps the other entries";
    EXPECT_TRUE(CallIfSet(seam.Get()->count, 2));
    EXPECT_EQ(counted, 2);

    // COps{} has both entries empty, so an empty name afterwards shows that nothing was merged in
    // from Defaults.
    seam.Install(COps{});
    EXPECT_FALSE(seam.Get()->name) << "Install replaces the whole set";
    seam.Uninstall();
    ASSERT_TRUE(seam.Get()->name);
    EXPECT_EQ(seam.Get()->name(), "default");
    EXPECT_FALSE(seam.Get()->count);
}

// A feature's plug takes back exactly the entries it set, to what they were, and leaves an entry
// another feature set meanwhile; joined plugs are undone in reverse order.
TEST(Seam, APlugTakesBackOnlyItsOwnEntries) {
    CSeam<COps> seam(&Defaults);
    std::vector<std::string> undone;
    {
        kavro::foundation::CPlug plug = kavro::foundation::Plug(
            seam, kavro::foundation::Set(&COps::name, [] { return std::string("plugged"); }));
        EXPECT_EQ(seam.Get()->name(), "plugged");
        seam.Amend([](COps& ops) { ops.count = [](int) {}; });  // another feature
        plug.Add(kavro::foundation::CPlug([&undone] { undone.push_back("first"); }));
        plug.Add(kavro::foundation::CPlug([&undone] { undone.push_back("second"); }));
    }
    EXPECT_EQ(seam.Get()->name(), "default") << "back to what it was";
    EXPECT_TRUE(static_cast<bool>(seam.Get()->count)) << "the other feature's entry stays";
    EXPECT_EQ(undone, (std::vector<std::string>{"second", "first"}));
}

TEST(Seam, TheGuardPutsBackWhatWasInstalledBefore) {
    CSeam<COps> seam;
    seam.Amend([](COps& ops) { ops.name = [] { return std::string("product"); }; });
    {
        COps fake;
        fake.name = [] { return std::string("fake"); };
        // The guard's destructor at the closing brace brings back the amended set with "product",
        // not the seam's empty starting state.
        CSeamGuard<COps> guard(seam, fake);
        EXPECT_EQ(seam.Get()->name(), "fake");
    }
    EXPECT_EQ(seam.Get()->name(), "product");
}

TEST(Seam, ASnapshotTakenBeforeAReplacementStillRunsTheEntriesItTook) {
    CSeam<COps> seam(&Defaults);
    // Holds on to the set itself, so the Amend below must leave sets already handed out unchanged.
    const auto before = seam.Get();
    seam.Amend([](COps& ops) { ops.name = [] { return std::string("new"); }; });
    EXPECT_EQ(before->name(), "default");
    EXPECT_EQ(seam.Get()->name(), "new");
}

TEST(Seam, CallersOnOtherThreadsAlwaysFindACompleteSet) {
    std::atomic<int> calls{0};
    auto counting = [&calls] {
        COps ops = Defaults();
        ops.count = [&calls](int n) { calls += n; };
        return ops;
    };
    CSeam<COps> seam;
    // Must come before the threads start: this seam has no defaults, so an earlier caller would
    // find both entries empty and raise incomplete.
    seam.Install(counting());
    std::atomic<int> incomplete{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // One Get per round, so that both checks look at the same set even if it is
                // replaced in between.
                const auto ops = seam.Get();
                if (!ops->name || !CallIfSet(ops->count, 1)) {
                    incomplete++;
                }
            }
        });
    }
    // Whole sets replace each other, or one entry of a set is replaced: a caller never sees a
    // set with an entry missing.
    for (int i = 0; i < 500; ++i) {
        if (i % 2 == 0) {
            seam.Install(counting());
        } else {
            seam.Amend(
                [&calls](COps& current) { current.count = [&calls](int n) { calls += n; }; });
        }
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(incomplete.load(), 0);
    // Every set's count adds to the same atomic, so whichever set a caller got, 4 threads with
    // 2000 rounds of 1 give 8000.
    EXPECT_EQ(calls.load(), 4 * 2000);
}

}  // namespace
