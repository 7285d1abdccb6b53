// The status the lobby shows changed: the agent's state text and its picture, the record
// counters, the new-result indicator, the call flag (session_globals.h) and the scene's text
// models. The status refresh runs when this signal moves (engine/change_signal.h) instead of
// ten times a second.
//
// Threads: any thread.
#pragma once

#include "engine/change_signal.h"

kavro::engine::ChangeSignal& StatusSignal();

// StatusSignal().Notify(), as the change function of the shared values that the status shows.
void NotifyStatusChanged();
