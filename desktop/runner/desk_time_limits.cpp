/*
 * Turns NAME=VALUE texts into stores to the atomic timing fields behind SweepTimings() and
 * TimeLimits(). One table ties each name to its range and to a function that returns its field.
 * ApplyTimeLimits makes two passes: the first splits, looks up and range-checks the texts and
 * collects the results, the second stores them. TimeLimitNames and the unknown-name message read
 * the same table, so a new row shows up in both.
 */
#include "desktop/runner/desk_time_limits.h"

#include <atomic>
#include <cstdlib>
#include <utility>

#include "foundation/time_limits.h"
#include "recording/sweep_timings.h"

namespace kavro::desk {

namespace {

// min and max are themselves allowed values, in the unit the name ends with (ms or s).
struct CTimeLimitName {
    const char* name;
    const char* meaning;
    int min;
    int max;
    // A function rather than a reference: the field is looked up only when a value is stored, so
    // building the table calls neither SweepTimings() nor TimeLimits().
    std::atomic<int>& (*field)();
};

using recording::SweepTimings;

// The waits a run may shorten (or lengthen, within reason). The ranges keep every value
// meaningful: no zero-length time-out, nothing longer than the production value's order.
const CTimeLimitName kNames[] = {
    {"sweep_first_pass_ms", "the sweep's first pass after start", 0, 60000,
     []() -> std::atomic<int>& { return SweepTimings().nFirstPassMs; }},
    {"sweep_pass_interval_ms", "least time from one sweep pass's start to the next", 100, 600000,
     []() -> std::atomic<int>& { return SweepTimings().nPassIntervalMs; }},
    {"sweep_upload_pause_ms", "pause after a recording's and after its metadata's upload", 0, 60000,
     []() -> std::atomic<int>& { return SweepTimings().nUploadPauseMs; }},
    {"sweep_recent_call_s", "a call that ended this recently is left for a later pass", 0, 3600,
     []() -> std::atomic<int>& { return SweepTimings().nRecentCallSeconds; }},
    {"sftp_connect_s", "TCP connect to the upload server", 1, 600,
     []() -> std::atomic<int>& { return TimeLimits().nSftpConnectSeconds; }},
    {"sftp_session_ms", "longest single blocking SSH/SFTP call of an upload", 100, 600000,
     []() -> std::atomic<int>& { return TimeLimits().nSftpSessionMs; }},
    {"auto_call_pause_ms", "automatic calling: pause before the next customer is dialled", 0,
     600000, []() -> std::atomic<int>& { return TimeLimits().nAutoCallPauseMs; }},
    {"no_answer_grace_ms", "automatic calling: hang-up this long after the no-answer limit", 0,
     600000, []() -> std::atomic<int>& { return TimeLimits().nNoAnswerGraceMs; }},
};

// The result points into the static table, so it stays valid while ApplyTimeLimits holds it
// between its two passes.
const CTimeLimitName* Find(const std::string& name) {
    for (const CTimeLimitName& n : kNames) {
        if (name == n.name) {
            return &n;
        }
    }
    return nullptr;
}

std::string Names() {
    std::string names;
    for (const CTimeLimitName& n : kNames) {
        names += names.empty() ? "" : ", ";
        names += n.name;
    }
    return names;
}

// Digits only, so a sign, a space or an empty text is refused. At most nine digits means the
// largest number is 999999999, which fits an int, so strtol cannot overflow; leading zeros count
// towards the nine. For 100-600000, "250" gives 250 and "99" is refused. *value is written only on
// success.
bool ParseWhole(const std::string& text, int min, int max, int* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < min || v > max) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

bool ApplyTimeLimits(const std::vector<std::string>& texts, std::string* message) {
    // Every text is checked before any value changes: a refused run keeps the defaults.
    std::vector<std::pair<const CTimeLimitName*, int>> values;
    for (const std::string& text : texts) {
        // Split at the first '=': a second one lands in the value, as in "sftp_connect_s=5=6", and
        // ParseWhole refuses "5=6".
        const size_t eq = text.find('=');
        if (eq == std::string::npos) {
            *message = "--time-limit takes NAME=VALUE, got '" + text + "'";
            return false;
        }
        const CTimeLimitName* n = Find(text.substr(0, eq));
        if (n == nullptr) {
            *message =
                "--time-limit: unknown name '" + text.substr(0, eq) + "' (one of: " + Names() + ")";
            return false;
        }
        int value = 0;
        if (!ParseWhole(text.substr(eq + 1), n->min, n->max, &value)) {
            *message = std::string("--time-limit: ") + n->name + " must be a whole number " +
                       std::to_string(n->min) + "-" + std::to_string(n->max) + ", got '" +
                       text.substr(eq + 1) + "'";
            return false;
        }
        values.emplace_back(n, value);
    }
    for (const auto& [n, value] : values) {
        n->field() = value;
    }
    return true;
}

std::vector<std::string> TimeLimitNames() {
    std::vector<std::string> names;
    for (const CTimeLimitName& n : kNames) {
        names.emplace_back(n.name);
    }
    return names;
}

}  // namespace kavro::desk
