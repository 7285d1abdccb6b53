// Where the session workflow hands over to parts of the console that are built separately:
// the recording sweep, the result-count poll, the free-space watch, the outbound call, and the
// host's phone-state events.
//
// The login starts the session's background work in a fixed order and the call history of
// automatic calling and quick results ends in the outbound call. The parts that do that work
// install their entry here at start-up (app/features.cpp); an entry that is not installed is
// skipped with a log line (nothing is pretended). RegisterPhoneState goes to the host activity
// unless replaced (the seam's defaults).
//
// Threads: a seam (foundation/seam.h); read by the UI thread. The pause is atomic.
#pragma once

#include <atomic>
#include <functional>

#include "foundation/seam.h"
#include "ui/views/screens.h"

namespace kavro::workflow {

struct CWorkflowSeams {
    // The host's phone-state events on (session start) or off (logout).
    std::function<void(bool enable)> RegisterPhoneState;
    // The recording sweep worker: started once, re-enabled by every login with recording
    // uploads (g_bStorageThread is already set when this runs).
    std::function<void()> StartRecordingSweep;
    // The result-count poll of one login: puts the time of the last poll back by one interval,
    // so that the first poll runs at once, and starts the poll thread.
    std::function<void()> StartResultCountPoll;
    // The free-space watch: puts the last check one hour back so that the next one runs soon.
    std::function<void()> ResetDiskCheck;
    // Logout completion: the recording sweep goes idle now, its counters at 0 (instead of at
    // its next look at g_bStorageThread).
    std::function<void()> EndSessionWork;
    // The outbound call of the chosen customer (automatic calling and quick results), after the
    // customer's call history has arrived. UI thread.
    std::function<void(kavro::ui::CCallScreens)> CallAction;
};

// Defaults: the host's RegisterPhoneState, nothing else installed.
kavro::foundation::CSeam<CWorkflowSeams>& WorkflowSeams();

// The pause between the call history and the next call of automatic calling, in milliseconds
// (5000 in production; tests shorten it, TimeLimits().Reset() restores it).
std::atomic<int>& AutoCallPauseMs();

}  // namespace kavro::workflow
