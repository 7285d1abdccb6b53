/*
 * Holds the process-wide seam, built on first use with only the phone-state entry filled in.
 */
#include "workflow/workflow_seams.h"

#include "foundation/time_limits.h"
#include "host/jni_bridge.h"

namespace kavro::workflow {

namespace {

CWorkflowSeams DefaultSeams() {
    CWorkflowSeams seams;
    seams.RegisterPhoneState = [](bool enable) { JniBridge::RegisterPhoneState(enable); };
    return seams;
}

}  // namespace

kavro::foundation::CSeam<CWorkflowSeams>& WorkflowSeams() {
    static kavro::foundation::CSeam<CWorkflowSeams> seam(&DefaultSeams);
    return seam;
}

std::atomic<int>& AutoCallPauseMs() {
    // A reference to the shared limit itself, so a store here changes TimeLimits() too.
    return TimeLimits().nAutoCallPauseMs;
}

}  // namespace kavro::workflow
