// The two counters of the lobby's record strip: record files of the current pass not yet decided
// (g_nRecordRemainCount) and record files uploaded since the sweep was last idle
// (g_nRecordSendCount). Both change only under g_Mutex, which the status refresh also takes.
//
// A logout idles the sweep while a pass may still be uploading: IdleRecordCounters() sets both
// counters to 0 at once and starts a new generation, and the running pass, which took the
// generation when it started, no longer moves them. So the strip reads 0 as soon as the sweep is
// idle, whatever the pass is doing, and never goes negative at the next login.
#pragma once

#include <cstdint>

namespace kavro::recording {

// The generation a pass works in; changes at every IdleRecordCounters().
uint64_t RecordCounterGeneration();

// Both counters to 0 and a new generation (any thread).
void IdleRecordCounters();

// The pass of generation found count record files.
void SetRecordRemainCount(uint64_t generation, int32_t count);
// One record file decided (its remain count goes down by one); uploaded adds it to the sent
// count. Nothing changes when generation is over or the sweep is idle.
void DecideRecordFile(uint64_t generation, bool uploaded);

struct CRecordCounts {
    int32_t nRemain = 0;
    int32_t nSent = 0;
};
// Both counters as one consistent pair (takes g_Mutex).
CRecordCounts ReadRecordCounts();

}  // namespace kavro::recording
