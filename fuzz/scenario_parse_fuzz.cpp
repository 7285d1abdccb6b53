// The scenario script reader on arbitrary script texts: it either refuses the script with
// "<source>:<line>: ..." and keeps no step, or every step it keeps comes from a line of the
// text within the limits of the format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/scenario/scenario_script.h"

using namespace kavro::desk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CScenario scenario;
    std::string error;
    if (!ParseScenario(text, "fuzz.scn", &scenario, &error)) {
        if (error.rfind("fuzz.scn:", 0) != 0 || !scenario.vtSteps.empty() ||
            !scenario.vtOnFailure.empty()) {
            std::abort();
        }
        return 0;
    }
    for (const auto* steps : {&scenario.vtSteps, &scenario.vtOnFailure}) {
        for (const CScenarioStep& step : *steps) {
            if (step.nLine < 1 || step.strLine.empty() || step.strLine.size() > kMaxLineBytes ||
                step.nTimeoutMs < 0 || step.nTimeoutMs > kMaxWaitMs || step.nStatus < 0 ||
                step.nStatus > 125 || step.fDx < -kMaxScrollPoints || step.fDx > kMaxScrollPoints ||
                step.fDy < -kMaxScrollPoints || step.fDy > kMaxScrollPoints) {
                std::abort();
            }
        }
    }
    return 0;
}
