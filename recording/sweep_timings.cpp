#include "recording/sweep_timings.h"

namespace kavro::recording {

void CSweepTimings::Reset() {
    nFirstPassMs = 1000;
    nPassIntervalMs = 11000;
    nIdleStepMs = 60000;
    nUploadPauseMs = 1000;
    nRecentCallSeconds = 19;
    nDiskCheckStepMs = 60000;
    nDiskCheckHours = 1;
}

CSweepTimings& SweepTimings() {
    static CSweepTimings timings;
    return timings;
}

}  // namespace kavro::recording
