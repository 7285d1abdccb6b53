// What a customer's call history makes of it: the list it appears in.
#pragma once

#include <string>
#include <vector>

#include "tools/kavro-sim/sim_data.h"

namespace kavro::sim {

inline const HistoryEntry* LastEntry(const Customer& c) {
    return c.history.empty() ? nullptr : &c.history.back();
}

// Call result "1" with consult "0000": the customer's business is done.
inline bool IsCompleted(const Customer& c) {
    const HistoryEntry* last = LastEntry(c);
    return last != nullptr && last->resultCode == "1" && last->consultCode == "0000";
}

inline bool HasLastConsult(const Customer& c, const std::string& consult) {
    const HistoryEntry* last = LastEntry(c);
    return last != nullptr && last->consultCode == consult;
}

inline bool IsProspect(const Customer& c, const std::vector<CodeCaption>& consultCodes) {
    const HistoryEntry* last = LastEntry(c);
    if (last == nullptr) {
        return false;
    }
    for (const CodeCaption& code : consultCodes) {
        if (code.code == last->consultCode) {
            return code.prospect;
        }
    }
    return false;
}

}  // namespace kavro::sim
