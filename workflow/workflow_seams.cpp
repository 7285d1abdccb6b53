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

CWorkflowSeams& Seams() {
    static CWorkflowSeams seams = DefaultSeams();
    return seams;
}

}  // namespace

const CWorkflowSeams& WorkflowSeams() {
    return Seams();
}

void SetWorkflowSeams(const CWorkflowSeams& seams) {
    CWorkflowSeams& current = Seams();
    if (seams.RegisterPhoneState) {
        current.RegisterPhoneState = seams.RegisterPhoneState;
    }
    if (seams.StartRecordingSweep) {
        current.StartRecordingSweep = seams.StartRecordingSweep;
    }
    if (seams.StartResultCountPoll) {
        current.StartResultCountPoll = seams.StartResultCountPoll;
    }
    if (seams.ResetDiskCheck) {
        current.ResetDiskCheck = seams.ResetDiskCheck;
    }
    if (seams.CallAction) {
        current.CallAction = seams.CallAction;
    }
}

void ResetWorkflowSeams() {
    Seams() = DefaultSeams();
    AutoCallPauseMs() = 5000;
}

std::atomic<int>& AutoCallPauseMs() {
    return TimeLimits().nAutoCallPauseMs;
}

}  // namespace kavro::workflow
