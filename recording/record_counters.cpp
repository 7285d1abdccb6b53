/*
 * Guards the two record counters against a pass that outlives its sweep. Idling raises the
 * generation and zeroes the counters in one locked step; a pass hands its own generation to each
 * update, which is dropped once the numbers differ.
 */
#include "recording/record_counters.h"

#include <atomic>
#include <mutex>

#include "foundation/session_globals.h"

namespace kavro::recording {

namespace {

// Written under g_Mutex; read without it by the pass at its start.
std::atomic<uint64_t> s_nGeneration{0};

// Call with g_Mutex held: otherwise the generation could change between this check and the write
// that follows it.
bool Current(uint64_t generation) {
    return generation == s_nGeneration.load() && g_bStorageThread.load();
}

}  // namespace

uint64_t RecordCounterGeneration() {
    return s_nGeneration.load();
}

void IdleRecordCounters() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    ++s_nGeneration;
    g_nRecordRemainCount = 0;
    g_nRecordSendCount = 0;
}

void SetRecordRemainCount(uint64_t generation, int32_t count) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (Current(generation)) {
        g_nRecordRemainCount = count;
    }
}

void DecideRecordFile(uint64_t generation, bool uploaded) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (!Current(generation)) {
        return;
    }
    // Stops at 0, so a surplus decision cannot make the strip show a negative count.
    if (g_nRecordRemainCount.load() > 0) {
        g_nRecordRemainCount = g_nRecordRemainCount.load() - 1;
    }
    if (uploaded) {
        g_nRecordSendCount = g_nRecordSendCount.load() + 1;
    }
}

CRecordCounts ReadRecordCounts() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    return {g_nRecordRemainCount.load(), g_nRecordSendCount.load()};
}

}  // namespace kavro::recording
