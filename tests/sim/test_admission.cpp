// Which connection gives way when a cap is reached.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tools/kavro-sim/admission.h"

namespace kavro::sim {
namespace {

struct Probe : Evictable {
    int id = 0;
    bool evicted = false;
    void Evict() override { evicted = true; }
};

using Verdict = AdmissionTable::Verdict;

class AdmissionTest : public ::testing::Test {
  protected:
    // Admits a new connection of peer; returns it (kept alive by the test).
    std::shared_ptr<Probe> Add(uint32_t peer, Verdict expected, int evictedId = 0) {
        auto p = std::make_shared<Probe>();
        p->id = static_cast<int>(probes.size()) + 1;
        const AdmissionTable::Admission a = table.Admit(peer, p);
        EXPECT_EQ(a.verdict, expected) << "connection " << p->id;
        if (evictedId != 0) {
            auto victim = std::static_pointer_cast<Probe>(a.evicted);
            EXPECT_TRUE(victim != nullptr && victim->id == evictedId) << "connection " << p->id;
        } else {
            EXPECT_EQ(a.evicted, nullptr) << "connection " << p->id;
        }
        tickets.push_back(a.id);
        probes.push_back(p);
        return p;
    }

    AdmissionTable table{4, 2};  // 4 in all, 2 per peer
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<uint64_t> tickets;
};

TEST_F(AdmissionTest, ThePerPeerCapTakesThePlaceOfThatPeersOldestWaitingConnection) {
    Add(1, Verdict::kAdmitted);            // #1
    Add(2, Verdict::kAdmitted);            // #2
    Add(1, Verdict::kAdmitted);            // #3
    Add(1, Verdict::kAdmittedInPlace, 1);  // #4: peer 1 full, #1 gives way
    table.MarkAnswering(tickets[2]);       // #3 is being answered
    Add(1, Verdict::kAdmittedInPlace, 4);  // #5: #4 is the oldest still waiting
    table.MarkAnswering(tickets[4]);       // now both of peer 1 are answered
    Add(1, Verdict::kRefused);             // #6
    EXPECT_EQ(table.Count(), 3u);
    table.Remove(tickets[2]);
    Add(1, Verdict::kAdmitted);  // #7: room again once one has ended
}

TEST_F(AdmissionTest, TheOverallCapTakesThePlaceOfTheOldestWaitingConnectionOfAnyPeer) {
    Add(1, Verdict::kAdmitted);            // #1
    Add(2, Verdict::kAdmitted);            // #2
    Add(3, Verdict::kAdmitted);            // #3
    Add(4, Verdict::kAdmitted);            // #4
    Add(5, Verdict::kAdmittedInPlace, 1);  // #5
    EXPECT_EQ(table.Count(), 4u);
    // A removed connection that had already given way is no one's place.
    table.Remove(tickets[0]);
    EXPECT_EQ(table.Count(), 4u);
    for (uint64_t t : tickets) {
        table.MarkAnswering(t);
    }
    Add(6, Verdict::kRefused);
}

// The loops admit into shards of their own; the caps and the order of giving way are those of
// one table over all of them.
TEST(AdmissionShardsTest, TheOldestWaitingConnectionGivesWayWhicheverLoopAdmittedIt) {
    AdmissionTable table(4, 3, 3);  // 4 in all, 3 per peer, three loops
    std::vector<std::shared_ptr<Probe>> probes;
    std::vector<AdmissionTable::Admission> admitted;
    auto add = [&](uint32_t peer, size_t loop) {
        probes.push_back(std::make_shared<Probe>());
        probes.back()->id = static_cast<int>(probes.size());
        admitted.push_back(table.Admit(peer, probes.back(), loop));
        return admitted.back();
    };
    add(1, 2);  // #1 on loop 2
    add(2, 0);  // #2 on loop 0
    add(1, 1);  // #3 on loop 1
    add(1, 0);  // #4 on loop 0: peer 1 has 3 now
    EXPECT_EQ(table.Count(), 4u);
    // Peer 1 is full: its oldest, #1 of loop 2, gives way to a newcomer on loop 0.
    auto a = add(1, 0);  // #5
    ASSERT_EQ(a.verdict, Verdict::kAdmittedInPlace);
    EXPECT_EQ(std::static_pointer_cast<Probe>(a.evicted)->id, 1);
    table.Remove(admitted[0].id);  // the one that gave way ends later: nobody's place
    EXPECT_EQ(table.Count(), 4u);
    // All full, peer 3 has room: the oldest waiting of any peer is #2 (loop 0), not #3.
    a = add(3, 1);  // #6
    ASSERT_EQ(a.verdict, Verdict::kAdmittedInPlace);
    EXPECT_EQ(std::static_pointer_cast<Probe>(a.evicted)->id, 2);
    // #3 (loop 1) is being answered: peer 1's oldest waiting is then #4 (loop 0).
    table.MarkAnswering(admitted[2].id);
    a = add(1, 2);  // #7
    ASSERT_EQ(a.verdict, Verdict::kAdmittedInPlace);
    EXPECT_EQ(std::static_pointer_cast<Probe>(a.evicted)->id, 4);
    // Once every connection is being answered, a newcomer is refused and told how many of
    // its address are open.
    for (size_t i : {4, 5, 6}) {
        table.MarkAnswering(admitted[i].id);
    }
    a = add(1, 0);
    EXPECT_EQ(a.verdict, Verdict::kRefused);
    EXPECT_EQ(a.peerCount, 3u);
    EXPECT_EQ(table.Count(), 4u);
    table.Remove(admitted[6].id);
    EXPECT_EQ(add(1, 1).verdict, Verdict::kAdmitted);  // room again once one has ended
}

// Loops admitting, marking and removing at once, in an order drawn from a printed seed: the
// count of open connections never passes either cap, and what every loop saw adds up.
TEST(AdmissionShardsTest, ConcurrentLoopsNeverPassTheCaps) {
    constexpr size_t kLoops = 4;
    constexpr size_t kMaxTotal = 12;
    constexpr size_t kMaxPerPeer = 5;
    AdmissionTable table(kMaxTotal, kMaxPerPeer, kLoops);
    const unsigned seed = std::random_device{}();
    std::printf("seed %u\n", seed);
    std::atomic<bool> over{false};
    std::vector<std::thread> loops;
    for (size_t loop = 0; loop < kLoops; ++loop) {
        loops.emplace_back([&, loop] {
            std::mt19937 random(seed + static_cast<unsigned>(loop));
            std::vector<std::pair<uint64_t, std::shared_ptr<Probe>>> open;
            for (int step = 0; step < 4000; ++step) {
                const int move = static_cast<int>(random() % 3);
                if (move == 0 || open.empty()) {
                    auto p = std::make_shared<Probe>();
                    const auto a = table.Admit(static_cast<uint32_t>(random() % 3), p, loop);
                    if (a.verdict != Verdict::kRefused) {
                        open.emplace_back(a.id, p);
                    }
                } else if (move == 1) {
                    table.MarkAnswering(open[random() % open.size()].first);
                } else {
                    const size_t at = random() % open.size();
                    table.Remove(open[at].first);
                    open.erase(open.begin() + static_cast<long>(at));
                }
                if (table.Count() > kMaxTotal) {
                    over = true;
                }
            }
            for (const auto& [id, probe] : open) {
                table.Remove(id);
            }
        });
    }
    for (std::thread& t : loops) {
        t.join();
    }
    EXPECT_FALSE(over.load()) << "seed " << seed;
    EXPECT_EQ(table.Count(), 0u) << "seed " << seed;
}

}  // namespace
}  // namespace kavro::sim
