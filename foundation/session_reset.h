// The session's process-wide state back to what it is before the first login.
//
// One list, used wherever a session must not outlive its console: the main scene calls it when
// it is destroyed (a later scene starts as the program does), and the tests call it between
// cases instead of keeping lists of their own. It resets the session identity and token, the
// upload account, the no-answer times, the agent's status text and icon, the recording,
// automatic-calling and call flags, the upload counts and the result-count marker. It keeps
// what is configuration rather than session: the server address, the host's configuration and
// the stored options.
//
// Threads: any thread, while no worker of a session runs.
#pragma once

void ResetSessionGlobals();
