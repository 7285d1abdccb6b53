// The recording sweep's and the housekeeping's pacing, in one place so that tests can run a
// whole schedule in seconds instead of minutes (Reset() restores the production values).
#pragma once

#include <atomic>

namespace kavro::recording {

struct CSweepTimings {
    std::atomic<int> nFirstPassMs{1000};       // the first pass: one whole second after start
    std::atomic<int> nPassIntervalMs{11000};   // later passes: more than 10 whole seconds apart
    std::atomic<int> nIdleStepMs{60000};       // idle: longest wait for a wake-up (login)
    std::atomic<int> nUploadPauseMs{1000};     // after the recording and after the metadata
    std::atomic<int> nRecentCallSeconds{19};   // a call that ended this recently is left alone
    std::atomic<int> nDiskCheckStepMs{60000};  // free-space watch: longest wait between looks
    std::atomic<int> nDiskCheckHours{1};       // free-space watch: hours between two host checks

    void Reset();
};

CSweepTimings& SweepTimings();

}  // namespace kavro::recording
