#include "tools/kavro-sim/faults.h"

#include "tools/kavro-sim/text_util.h"
#include "tools/kavro-sim/work_codes.h"

namespace kavro::sim {

namespace {

// The two flags give three cases: both true means the argument is required, both false means it is
// refused, and takesArg alone means it is optional.
struct ModeName {
    const char* name;
    FaultMode mode;
    bool needsArg;
    bool takesArg;
};

// Read by the parser and by DescribeFault. A new mode needs a row here, its name in the "unknown
// fault mode" text, and a case in the switch below if its argument must be checked.
constexpr ModeName kModes[] = {
    {"result", FaultMode::kResult, true, true},
    {"delay", FaultMode::kDelay, true, true},
    {"silent", FaultMode::kSilent, false, false},
    {"keepopen", FaultMode::kKeepOpen, false, false},
    {"split", FaultMode::kSplit, false, true},
    {"partial", FaultMode::kPartial, false, true},
    {"close", FaultMode::kClose, false, false},
    {"badhex", FaultMode::kBadHex, false, false},
    {"wrongkey", FaultMode::kWrongKey, false, false},
};

// The limit of 9 characters keeps std::stol from overflowing even a 32-bit long (999999999 is
// below 2147483647). An out-of-range number is still stored in value before false is returned.
bool ParseNumber(const std::string& text, long min, long max, long* value) {
    if (text.empty() || text.size() > 9 || DigitsOf(text) != text) {
        return false;
    }
    *value = std::stol(text);
    return *value >= min && *value <= max;
}

}  // namespace

bool ParseFaultWords(const std::string& code, const std::string& mode, const std::string& arg,
                     Fault* fault, std::string* error) {
    if (code != "*" && FindWorkCode(code) == nullptr) {
        *error = "unknown work code '" + code + "' (use 1001-1017 or *)";
        return false;
    }
    const ModeName* found = nullptr;
    for (const ModeName& m : kModes) {
        if (mode == m.name) {
            found = &m;
        }
    }
    if (found == nullptr) {
        *error = "unknown fault mode '" + mode +
                 "' (result, delay, silent, keepopen, split, partial, close, badhex, wrongkey)";
        return false;
    }
    if (found->needsArg && arg.empty()) {
        *error = "fault mode " + mode + " needs an argument";
        return false;
    }
    if (!found->takesArg && !arg.empty()) {
        *error = "fault mode " + mode + " takes no argument";
        return false;
    }
    // Filled in locally, because ParseNumber may store a number that is then refused; the caller's
    // fault must not see it.
    Fault f;
    f.mode = found->mode;
    f.arg = arg;
    switch (f.mode) {
        // The code stays text in arg, so leading zeros survive; number remains 0.
        case FaultMode::kResult:
            if (arg.size() != 4 || DigitsOf(arg) != arg) {
                *error = "a result code is four digits";
                return false;
            }
            break;
        case FaultMode::kDelay:
            if (!ParseNumber(arg, 0, 600000, &f.number)) {
                *error = "delay takes milliseconds 0-600000";
                return false;
            }
            break;
        case FaultMode::kSplit:
            f.number = 3;
            if (!arg.empty() && !ParseNumber(arg, 2, 64, &f.number)) {
                *error = "split takes a segment count 2-64";
                return false;
            }
            break;
        // The marker -1 cannot collide with a given count, whose minimum is 0; "partial" yields -1
        // while "partial:0" yields 0.
        case FaultMode::kPartial:
            f.number = -1;  // half of the reply
            if (!arg.empty() && !ParseNumber(arg, 0, 1000000, &f.number)) {
                *error = "partial takes a character count";
                return false;
            }
            break;
        default:
            break;
    }
    *fault = f;
    return true;
}

bool ParseFaultSpec(const std::string& spec, std::string* code, Fault* fault, std::string* error) {
    const std::vector<std::string> parts = Split(spec, ':');
    if (parts.size() < 2 || parts.size() > 3) {
        *error = "fault '" + spec + "' must have the form CODE:MODE[:ARG]";
        return false;
    }
    if (!ParseFaultWords(parts[0], parts[1], parts.size() == 3 ? parts[2] : "", fault, error)) {
        *error = "fault '" + spec + "': " + *error;
        return false;
    }
    *code = parts[0];
    return true;
}

std::string DescribeFault(const Fault& fault) {
    for (const ModeName& m : kModes) {
        if (m.mode == fault.mode) {
            return fault.arg.empty() ? m.name : std::string(m.name) + " " + fault.arg;
        }
    }
    return "?";
}

void FaultTable::Set(const std::string& code, const Fault& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[code] = fault;
    m_nFaults.store(m_faults.size(), std::memory_order_release);
}

bool FaultTable::Clear(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool erased = m_faults.erase(code) != 0;
    m_nFaults.store(m_faults.size(), std::memory_order_release);
    return erased;
}

void FaultTable::ClearAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_nFaults.store(0, std::memory_order_release);
}

std::optional<Fault> FaultTable::Find(const std::string& code) const {
    if (m_nFaults.load(std::memory_order_acquire) == 0) {
        return std::nullopt;  // a fault being set right now applies from the next request on
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_faults.find(code);
    if (it == m_faults.end()) {
        it = m_faults.find("*");
    }
    if (it == m_faults.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::pair<std::string, Fault>> FaultTable::List() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_faults.begin(), m_faults.end()};
}

}  // namespace kavro::sim
