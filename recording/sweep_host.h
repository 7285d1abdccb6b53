// The host activity's methods that the recording sweep and the housekeeping call, as one seam.
//
// In the product every entry goes to JniBridge (the seam's defaults). Tests that run the sweep
// without a JVM install their own phone (Wi-Fi state, call log); the crash tests also install
// Checkpoint, which the sweep calls at the named points of a pass.
//
// Threads: a seam (foundation/seam.h); read by the sweep, the free-space watch and the log
// upload on their own threads.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

namespace kavro::recording {

struct CSweepHost {
    std::function<bool()> IsWifi;
    // Talk seconds of the call from the phone's call log (negative: the look-up failed).
    std::function<int(const std::string& number, const std::string& startYmdHms, int seconds)>
        GetCallLog;
    std::function<void(const std::string& text)> RecordNotification;
    std::function<void(const std::string& text, int length)> ShowToastMsg;
    std::function<int(int minFreePercent)> CheckDiskSpace;
    // Tests only (empty in the product): called with the name of each point of a pass that a
    // crash may hit ("listing", "before-m4a", "between-m4a-m4atxt", "before-removal",
    // "count-file-written").
    std::function<void(const char* point)> Checkpoint;
};

kavro::foundation::CSeam<CSweepHost>& SweepHost();

}  // namespace kavro::recording
