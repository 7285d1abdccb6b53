// Random days: the next event chosen from what the screen shows and the phone does now, from a
// seed (std::mt19937_64, so a seed gives the same choices on every machine as long as the
// console shows the same screens).
//
// Most events are single acts weighted by the screen (a message box is mostly closed, a list
// row mostly touched, a call mostly let ring or hung up). Some are short plans of a few events
// that put two things close together in time, the orders an agent, a phone and a server make
// that a test written by hand rarely takes: a hang-up while the call ID is being asked for, a
// row of the information query chosen during an inbound call, an automatic run with a memo, a
// busy phone or an incoming call between two of its calls, SMS and the lookup between the
// recall search and its next page, a failed call-ID request, a message that arrives in the
// background while the start-up version check is still answering.
//
// Threads: plain value, one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>

#include "tests/agent_day/day_console.h"
#include "tests/agent_day/day_events.h"

namespace kavro::agentday {

class CDayGenerator {
  public:
    // length: the number of events after which the day ends (plans finish first).
    CDayGenerator(uint64_t seed, size_t length);

    // The first event of the day.
    CDayEvent Start();
    // The next event, or nullopt when the day is long enough or the application has ended.
    std::optional<CDayEvent> Next(const CDayView& view);

  private:
    using Plan = std::deque<CDayEvent>;
    Plan Choose(const CDayView& view);
    Plan ChooseInSession(const CDayView& view);
    Plan DuringCall(const CDayView& view);
    Plan WithCustomer(const CDayView& view);
    Plan Planned(const CDayView& view, int which);
    Plan PhoneEvent(const CDayView& view);
    Plan ServerFault();
    int Pick(int n);  // 0 to n-1
    bool Chance(int percent);
    std::string Caller();
    std::string Memo();

    std::mt19937_64 m_rng;
    size_t m_nLength;
    size_t m_nMade = 0;
    bool m_bSlowVersion = false;
    bool m_bStartPlanned = false;
    bool m_bClosed = false;
    int m_nMemo = 0;
    Plan m_plan;
    // A server fault set by ServerFault is cleared again after this many more events (0: none
    // pending), so that most of a day meets a server that answers.
    size_t m_nClearIn = 0;
    std::string m_strFaultCode;
    // A busy phone is free again after this many more events (0: none pending).
    size_t m_nFreeIn = 0;
};

}  // namespace kavro::agentday
