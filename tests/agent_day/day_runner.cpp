/*
 * Runs a day's events through a fresh console and turns the outcome into a result or a printable
 * report. Generated and replayed days share one loop, which asks a source for the next event only
 * after the previous one has been played, so a source can react to what the console shows. The
 * checks run once, on the record the console gives back when the day is finished. A day that
 * cannot start carries an error and no violations.
 */
#include "tests/agent_day/day_runner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "tests/agent_day/day_checks.h"
#include "tests/agent_day/day_console.h"
#include "tests/agent_day/day_generator.h"
#include "tests/workflow/workflow_data.h"

namespace kavro::agentday {

namespace {

using Source = std::function<std::optional<CDayEvent>(CDayConsole&)>;

// The start event is event 0: it goes into the result and to onEvent, but it is carried out by
// console.Start and not by console.Play. Events are recorded before they are played, so
// result.events also holds the one being played.
CDayResult Play(const CDayEvent& start, const Source& next, const OnEvent& onEvent) {
    const auto began = std::chrono::steady_clock::now();
    CDayResult result;
    result.events.push_back(start);
    if (onEvent) {
        onEvent(start);
    }
    CDayConsole console(DayData());
    std::string error;
    // A failed start returns before Finish and CheckDay, so the log stays empty and the counts and
    // seconds stay 0.
    if (!console.Start(start.arg == "version slow", &error)) {
        result.error = error;
        return result;
    }
    result.log.push_back("0 " + FormatEvent(start) + ": started");
    while (std::optional<CDayEvent> event = next(console)) {
        // Taken before the push, so it is the event's place in result.events: the first event
        // after the start gets 1, and its log line begins with the same number.
        const size_t index = result.events.size();
        result.events.push_back(*event);
        if (onEvent) {
            onEvent(*event);
        }
        result.log.push_back(std::to_string(index) + " " + FormatEvent(*event) + ": " +
                             console.Play(*event, index));
    }
    const CDayRecord day = console.Finish();
    result.violations = CheckDay(day);
    result.calls = day.phone.calls.size();
    result.requests = day.requests.size();
    // Read after Finish and CheckDay, so the time covers winding the day down and checking it as
    // well as playing it.
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

}  // namespace

std::vector<std::string> CDayResult::Invariants() const {
    std::set<std::string> names;
    for (const CViolation& v : violations) {
        names.insert(v.invariant);
    }
    // A day that never ran has no violations, so its error gets a name of its own; without it the
    // list would be empty, as for a day that passed.
    if (!error.empty()) {
        names.insert("day-could-not-start");
    }
    return {names.begin(), names.end()};
}

std::string DayData() {
    // Callers the customer lists do not know, found by the information query only.
    return kavro::workflow::test::WorkflowTestData() +
           "[info]\n"
           "X101 | 0215550101 | 미등록 고객 | 부산 | 50대 | 문의 | 대표번호 | "
           "2025-11-02 09:10 | 1.통화성공 | 0002.가망고객 | 1 | 이지원 | 상품 문의\n"
           "X102 | 01033330002 | 가망 문의 | 대구 | 20대 | 신규 | 소개 | "
           "2025-11-20 15:00 | 3.무응답 | 9001.부재중 | 2 | 김상담 | 다시 걸기로 함\n";
}

// The generator chooses each event from the console's current view, so what is played depends on
// the live run as well as on the seed. The events kept in the result are what ReplayDay can
// repeat.
CDayResult PlayGeneratedDay(uint64_t seed, size_t length, const OnEvent& onEvent) {
    CDayGenerator generator(seed, length);
    const CDayEvent start = generator.Start();
    return Play(
        start, [&generator](CDayConsole& console) { return generator.Next(console.View()); },
        onEvent);
}

CDayResult ReplayDay(const std::vector<CDayEvent>& events, const OnEvent& onEvent) {
    if (events.empty() || events.front().verb != "start") {
        CDayResult result;
        result.error = "a day begins with start";
        return result;
    }
    size_t next = 1;
    // The lambda holds events and next by reference; both outlive it because Play returns only
    // when the day is over.
    return Play(
        events.front(),
        [&events, &next](CDayConsole&) -> std::optional<CDayEvent> {
            if (next >= events.size()) {
                return std::nullopt;
            }
            return events[next++];
        },
        onEvent);
}

std::string DescribeFailure(const CDayResult& result) {
    std::string text;
    if (!result.error.empty()) {
        text += "the day could not be played: " + result.error + "\n";
    }
    // At most a few details per invariant: one fault often breaks an invariant many times.
    constexpr size_t kDetails = 4;
    std::map<std::string, size_t> shown;
    for (const CViolation& v : result.violations) {
        // Counts the violation even when its detail is skipped, because the totals are needed
        // below: 7 violations of one invariant print 4 details and then "... 3 more".
        if (++shown[v.invariant] > kDetails) {
            continue;
        }
        std::string detail = v.detail;
        // Keeps each detail on one line. The replacement is a backslash and the letter n, which
        // holds no newline, so the search ends.
        for (size_t at; (at = detail.find('\n')) != std::string::npos;) {
            detail.replace(at, 1, "\\n");
        }
        text += "  [" + v.invariant + "] " + detail + "\n";
    }
    for (const auto& [name, count] : shown) {
        if (count > kDetails) {
            text += "  [" + name + "] ... " + std::to_string(count - kDetails) + " more\n";
        }
    }
    text += "  what happened:\n";
    for (const std::string& line : result.log) {
        std::string printed = line;
        for (size_t at; (at = printed.find('\n')) != std::string::npos;) {
            printed.replace(at, 1, "\\n");
        }
        text += "    " + printed + "\n";
    }
    return text;
}

}  // namespace kavro::agentday
