// The steps of an agent's day as the driver plays them and a sequence file keeps them.
//
// A sequence is a list of events, one per line: a verb and the rest of the line as its
// argument ("tap call", "row customers 2", "host incoming 01011110002", "sim fault 1013 delay
// 400"). Lines starting with "#" and blank lines are comments. An event names what the agent,
// the phone or the server does, never what the console is expected to do, so a sequence replays
// the same day on any version of the console; an event that does not apply to the screens as
// they are then (a row that is not shown) is skipped and says so in the run's log.
//
// Verbs:
//   start version ok|slow   a fresh console (first event); "slow": the version list trickles in
//   login                   the login form filled with the demo agent, then its button
//   tap NAME                a finger on the control NAME (ControlTag) where it is shown
//   row LIST N              a finger on row N (from 0) of the list LIST (ListTag)
//   type FIELD TEXT         TEXT typed into the edit box FIELD (FieldTag); TEXT may be empty
//   background, foreground  the application leaves or returns to the screen
//   host COMMAND            a control command of the desktop host (the phone)
//   sim COMMAND             a control command of kavro-sim (its fault modes)
//   wait MS                 the frame loop runs for MS milliseconds (1 to 5000)
//   settle                  the frame loop runs until the console, the phone and the host are
//                           quiet (bounded), then the screen is checked
//   close                   the application ends at once, whatever is still under way
//
// Threads: plain values and functions.
#pragma once

#include <string>
#include <vector>

namespace kavro::agentday {

struct CDayEvent {
    std::string verb;
    std::string arg;  // the rest of the line; may hold blanks, never a line break

    bool operator==(const CDayEvent& other) const { return verb == other.verb && arg == other.arg; }
};

// The tag of a named control, list or edit box; -1 when the name is not known.
int ControlTag(const std::string& name);
int ListTag(const std::string& name);
int FieldTag(const std::string& name);
// The names, in table order (for help texts and the generator).
std::vector<std::string> ControlNames();
std::vector<std::string> ListNames();
std::vector<std::string> FieldNames();

// "verb arg" (just "verb" without an argument); a line break or backslash in the argument is
// written as \n or \\.
std::string FormatEvent(const CDayEvent& event);
// Reads one event line; false with the reason when the verb is unknown or its argument is not
// what the verb takes.
bool ParseEvent(const std::string& line, CDayEvent* event, std::string* error);

// The events one per line after the header lines (each written as a "# " comment).
std::string FormatSequence(const std::vector<CDayEvent>& events,
                           const std::vector<std::string>& header);
// Reads a whole sequence; false with "line N: reason" at the first line that cannot be read.
// The first event must be "start".
bool ParseSequence(const std::string& text, std::vector<CDayEvent>* events, std::string* error);

}  // namespace kavro::agentday
