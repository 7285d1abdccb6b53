// Which connection gives way when a cap is reached.
#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace kavro::sim
