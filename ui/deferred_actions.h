// Screen actions parked while the application is in the background.
//
// While g_bBackground is set nothing is drawn, so the workers and host callbacks that would
// change the screen park their action in one of the slots instead of posting it. Each slot holds
// at most one action: parking replaces what was there. On the return to the foreground the
// lifecycle replays the filled slots in slot order (RunDeferredActions) on the UI thread.
//
// The six slots of the screens are joined by a seventh, replayed last, for the one outcome the
// screen waits for: the version check's. Input stays blocked until it is shown, so it must never
// share the message slot, where any later message would replace it.
//
// Threads: every read, write and clear of a slot is done under g_FuncMutex (foundation). The
// background flag is changed under the same lock (SetBackground), so a writer that tests the
// flag and parks in one step (ParkIfBackground) can never park into a slot that the replay has
// already passed.
#pragma once

#include <functional>

using DeferredAction = std::function<void()>;

// The slots, in replay order. Guarded by g_FuncMutex; an empty function is an empty slot. The
// names are the ones the console's documents give; each holds an action (not a pointer):
extern DeferredAction g_pLastFunction;            // the caller's screen of an incoming call
extern DeferredAction g_pLoadingScreenFunction;   // the loading screen
extern DeferredAction g_pMessageBoxFunction;      // the one pending message box
extern DeferredAction g_pClearScreenFunction;     // the reset of the screens (history emptied,
                                                  // result fields of the next customer)
extern DeferredAction g_pScrollFunction;          // the drawing of a list's rows (customer
                                                  // lists, information query, title lists)
extern DeferredAction g_pAddLobbyResultFunction;  // the drawing of the call history's rows
extern DeferredAction g_pVersionCheckFunction;    // the version check's outcome

namespace kavro::ui {

// Sets or clears g_bBackground under g_FuncMutex. UI thread (the lifecycle).
void SetBackground(bool background);

// Parks action in slot, replacing any action there. Any thread.
void ParkDeferred(DeferredAction& slot, DeferredAction action);
// Empties slot. Any thread.
void ClearDeferred(DeferredAction& slot);
// True when slot holds an action. Any thread.
bool HasDeferred(const DeferredAction& slot);

// In one step under g_FuncMutex: while the application is in the background park action in
// slot and return true; otherwise leave the slot alone and return false. Any thread.
bool ParkIfBackground(DeferredAction& slot, DeferredAction action);
// As ParkIfBackground, but in the foreground empties slot, so that an older parked action
// cannot be replayed after this newer one was posted. Any thread.
bool ParkOrClear(DeferredAction& slot, DeferredAction action);

// Runs the filled slots in slot order and empties each. Every action is taken out of its slot
// under g_FuncMutex and run without it, so an action may itself park or clear slots. UI thread.
// Returns how many actions ran.
int RunDeferredActions();

// Empties every slot (tests; a fresh start).
void ClearAllDeferred();

}  // namespace kavro::ui
