// The recording sweep worker (CheckStorage): one thread, started by the first login with
// recording uploads and re-enabled by every later one, idle while g_bStorageThread is clear.
// Its owner is the recording feature (app/features.cpp), whose removal stops and joins it.
//
// Pacing: the first pass one whole second after the program started (at once when the login
// comes later), then each pass more than 10 whole seconds after the previous one started; a long
// pass delays the next one, passes never overlap. Every wait is a deadline wait on a condition
// variable: the worker wakes when a pass is due, when the sweep is idled or enabled
// (IdleRecordingSweep, StartRecordingSweep), when a call end wrote a record file
// (NotifyRecordFileWritten) and when the session opens or closes (foundation/wake_list.h), so a
// session that ended without IdleRecordingSweep (the scene's end) still reads 0 on the counters
// at once. An idle worker otherwise looks at the run flag once a minute (nIdleStepMs).
//
// Network: without Wi-Fi and with mobile data not allowed (g_bUseData) a due pass is skipped.
// The first skipped pass after each enabling shows the agent a short toast saying why the
// recordings wait (once per login, no pause).
#pragma once

namespace kavro::recording {

// Login: starts the worker if this process has none yet, and wakes it (g_bStorageThread is
// already set). Any thread.
void StartRecordingSweep();

// Logout: the counters read 0 at once and the worker goes idle (the pass under way finishes its
// file work but no longer moves the counters). Any thread; clears g_bStorageThread.
void IdleRecordingSweep();

// A call end wrote a record information file: the worker looks again now. Any thread.
void NotifyRecordFileWritten();

// The end of the application: the worker returns at its next look (a pass under way finishes
// first, within its uploads' time limits) and is joined. Any thread but the worker's; a later
// StartRecordingSweep starts a new one.
void StopRecordingSweep();

// The worker's body; returns once StopRecordingSweep asks it to.
void CheckStorage();

// What the worker has done in this process (tests and the benchmark).
struct CSweepProgress {
    unsigned long nStarted = 0;  // passes started
    unsigned long nEnded = 0;    // passes ended
    unsigned long nSkipped = 0;  // due passes skipped for want of Wi-Fi
};
CSweepProgress RecordingSweepProgress();
// Waits (at most timeoutMs) until done(progress) holds; false on time-out.
bool WaitForRecordingSweep(bool (*done)(const CSweepProgress&, unsigned long), unsigned long arg,
                           int timeoutMs);

}  // namespace kavro::recording
