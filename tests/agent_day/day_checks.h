// The invariants of an agent's day, each a small check over a played day's record
// (day_record.h). A check names what must hold, never what today's console does; each returns
// the violations it found, with enough detail (times, call IDs, parameters) to see what went
// wrong in the journals.
//
// Threads: plain functions.
#pragma once

#include <string>
#include <vector>

#include "tests/agent_day/day_record.h"

namespace kavro::agentday {

// Every "1015" names the call ID of a call whose end the console had been told of.
std::vector<CViolation> CheckDropNoticesNameTheirCall(const CDayRecord& day);
// Every "1014" names the call that was last on the phone when that call was with the customer
// being registered (and that call was not registered yet), and no call otherwise.
std::vector<CViolation> CheckRegistrationsNameTheirCall(const CDayRecord& day);
// The inbound call's own "1013" (type 6) carries the ID the console gave the host for it.
std::vector<CViolation> CheckInboundCallsRegisteredUnderTheirId(const CDayRecord& day);
// SendCall's record information text carries the call ID of the "1013" reply it followed.
std::vector<CViolation> CheckDialsCarryTheServerCallId(const CDayRecord& day);
// At most one "1015" per call, and at most one accepted "1014" per call ID.
std::vector<CViolation> CheckOneNoticeAndOneRegistrationPerCall(const CDayRecord& day);
// "3.무응답" and "9002.연락안됨" are registered only for calls never answered, unless the agent
// chose that result.
std::vector<CViolation> CheckNoAnswerOnlyForUnansweredCalls(const CDayRecord& day);
// No SendCall that the agent did not ask for: each needs the agent's dial, a quick result or an
// automatic run that goes on after an unanswered call; a hang-up, the logout and an answered
// call's end take that away.
std::vector<CViolation> CheckNoDialWithoutTheAgent(const CDayRecord& day);
// A registration of a known customer carries that customer's number and fields; its memo
// ("registration-memo-is-its-customers") is one written while that customer's number was on
// the panel.
std::vector<CViolation> CheckRegistrationsCarryTheirCustomer(const CDayRecord& day);
// One record information file per call whose end the console heard with its text, holding that
// text, named from the call's start and end.
std::vector<CViolation> CheckOneRecordFilePerEndedCall(const CDayRecord& day);
// The recall list's page turns search with the filters of the recall search.
std::vector<CViolation> CheckRecallPagesKeepTheSearch(const CDayRecord& day);
// The journals could be read.
std::vector<CViolation> CheckJournalsReadable(const CDayRecord& day);

// Every check above, then the violations found while playing (day.live).
std::vector<CViolation> CheckDay(const CDayRecord& day);

// The invariant names of the checks, for help texts.
std::vector<std::string> InvariantNames();

}  // namespace kavro::agentday
