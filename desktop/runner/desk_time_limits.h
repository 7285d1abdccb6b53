// Shorter waits for one kavro-desk run: `--time-limit NAME=VALUE` sets one of the console's long
// waits (foundation/time_limits.h) or the recording sweep's pacing (recording/sweep_timings.h),
// so that a soak runs a schedule of minutes in seconds. Nothing sets them otherwise: without the
// option every value keeps its production default.
#pragma once

#include <string>
#include <vector>

namespace kavro::desk {

// Applies each "NAME=VALUE" in order (a name given twice takes its later value). A name that
// is not known, or a value that is not a whole number in the name's range, refuses the whole
// list before anything changes; message names the option, the text at fault and what is allowed.
bool ApplyTimeLimits(const std::vector<std::string>& texts, std::string* message);

// The names ApplyTimeLimits takes.
std::vector<std::string> TimeLimitNames();

}  // namespace kavro::desk
