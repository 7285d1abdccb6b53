// The shortest day that still fails: events are taken out, half the day first and then ever
// smaller runs down to single events, and a shorter day is kept when its replay (from a fresh
// start, by the caller's predicate) still fails the same way. The "start" event stays.
//
// A day whose failure depends on timing may fail on one replay and pass on the next; the result
// is a day that failed on its last replay, and the caller says so by replaying it again.
//
// Threads: plain function.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tests/agent_day/day_events.h"

namespace kavro::agentday {

using StillFails = std::function<bool(const std::vector<CDayEvent>& events)>;

struct CShrinkResult {
    std::vector<CDayEvent> events;
    size_t replays = 0;      // replays spent
    bool exhausted = false;  // stopped at maxReplays before the last pass was done
};

CShrinkResult ShrinkDay(std::vector<CDayEvent> events, const StillFails& stillFails,
                        size_t maxReplays);

}  // namespace kavro::agentday
