// One day played and checked: a fresh console, the events (generated from a seed, or given),
// the end of the day, the checks over its record.
//
// Threads: the driver's thread (the console's UI thread); CDayHost must have been started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/agent_day/day_events.h"
#include "tests/agent_day/day_record.h"

namespace kavro::agentday {

struct CDayResult {
    std::vector<CDayEvent> events;  // what was played, in order (replayable)
    std::vector<std::string> log;   // one line per event: "12 tap call: reached"
    std::vector<CViolation> violations;
    std::string error;  // the day could not be played at all (a peer did not start)
    double seconds = 0;
    size_t calls = 0;     // calls the phone had
    size_t requests = 0;  // requests the server received

    bool Passed() const { return error.empty() && violations.empty(); }
    // The invariants violated, each once, sorted.
    std::vector<std::string> Invariants() const;
};

// The simulator's data of a day: the workflow tests' data with information rows for callers
// the customer lists do not know.
std::string DayData();

// Called with each event just before it is played (a day that brings the process down leaves
// what it played behind).
using OnEvent = std::function<void(const CDayEvent& event)>;

// A day of about `length` events from seed.
CDayResult PlayGeneratedDay(uint64_t seed, size_t length, const OnEvent& onEvent = {});
// The given events (the first is "start").
CDayResult ReplayDay(const std::vector<CDayEvent>& events, const OnEvent& onEvent = {});

// The report of a day for a person: the invariants with their details, then the run's log.
std::string DescribeFailure(const CDayResult& result);

}  // namespace kavro::agentday
