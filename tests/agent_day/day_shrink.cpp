/*
 * Shrinks a failing event list by cutting out runs of events and asking the caller's predicate
 * about each shorter list. A cut that still fails becomes the new list at once, so later cuts
 * build on it. The run length halves after each pass, and single-event passes repeat until one
 * removes nothing.
 */
#include "tests/agent_day/day_shrink.h"

#include <algorithm>

namespace kavro::agentday {

CShrinkResult ShrinkDay(std::vector<CDayEvent> events, const StillFails& stillFails,
                        size_t maxReplays) {
    CShrinkResult result;
    // Event 0 is the start and stays; runs of `chunk` events are taken out of the rest.
    size_t chunk = std::max<size_t>(1, (events.size() - 1) / 2);
    for (;;) {
        bool removedAny = false;
        for (size_t at = 1; at < events.size();) {
            if (result.replays >= maxReplays) {
                result.exhausted = true;
                result.events = std::move(events);
                return result;
            }
            const size_t end = std::min(events.size(), at + chunk);
            std::vector<CDayEvent> shorter(events.begin(), events.begin() + static_cast<long>(at));
            shorter.insert(shorter.end(), events.begin() + static_cast<long>(end), events.end());
            ++result.replays;
            // After a successful cut, at stays where it is, because the events behind the run have
            // moved up into its place.
            if (stillFails(shorter)) {
                events = std::move(shorter);
                removedAny = true;
            } else {
                at = end;
            }
        }
        // A removal can make an earlier event removable too, so only a single-event pass without
        // any removal ends the search.
        if (chunk == 1 && !removedAny) {
            break;
        }
        chunk = chunk == 1 ? 1 : chunk / 2;
    }
    result.events = std::move(events);
    return result;
}

}  // namespace kavro::agentday
