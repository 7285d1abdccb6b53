#include "ui/deferred_actions.h"

#include <array>
#include <mutex>

#include "engine/thread_check.h"
#include "foundation/session_globals.h"

DeferredAction g_pLastFunction;
DeferredAction g_pLoadingScreenFunction;
DeferredAction g_pMessageBoxFunction;
DeferredAction g_pClearScreenFunction;
DeferredAction g_pScrollFunction;
DeferredAction g_pAddLobbyResultFunction;
DeferredAction g_pVersionCheckFunction;

namespace kavro::ui {

namespace {

const std::array<DeferredAction*, 7>& SlotsInOrder() {
    static const std::array<DeferredAction*, 7> slots{
        &g_pLastFunction,        &g_pLoadingScreenFunction, &g_pMessageBoxFunction,
        &g_pClearScreenFunction, &g_pScrollFunction,        &g_pAddLobbyResultFunction,
        &g_pVersionCheckFunction};
    return slots;
}

}  // namespace

void SetBackground(bool background) {
    std::lock_guard<std::mutex> lock(g_FuncMutex);
    g_bBackground = background;
}

void ParkDeferred(DeferredAction& slot, DeferredAction action) {
    std::lock_guard<std::mutex> lock(g_FuncMutex);
    slot = std::move(action);
}

void ClearDeferred(DeferredAction& slot) {
    // Declared outside the locked block to outlive the lock: a captured object's destructor that
    // touched a slot would otherwise lock the same mutex twice.
    DeferredAction old;
    {
        std::lock_guard<std::mutex> lock(g_FuncMutex);
        old.swap(slot);
    }
    // The old action (and what it captured) is destroyed outside the lock.
}

bool HasDeferred(const DeferredAction& slot) {
    std::lock_guard<std::mutex> lock(g_FuncMutex);
    return static_cast<bool>(slot);
}

// On false the action passed in is dropped, so a caller that posts it instead needs its own copy.
bool ParkIfBackground(DeferredAction& slot, DeferredAction action) {
    std::lock_guard<std::mutex> lock(g_FuncMutex);
    if (!g_bBackground) {
        return false;
    }
    slot = std::move(action);
    return true;
}

bool ParkOrClear(DeferredAction& slot, DeferredAction action) {
    DeferredAction old;
    {
        std::lock_guard<std::mutex> lock(g_FuncMutex);
        if (g_bBackground) {
            slot = std::move(action);
            return true;
        }
        old.swap(slot);
    }
    return false;
}

int RunDeferredActions() {
    KAVRO_CHECK_UI_THREAD();
    int ran = 0;
    for (DeferredAction* slot : SlotsInOrder()) {
        DeferredAction action;
        {
            std::lock_guard<std::mutex> lock(g_FuncMutex);
            action.swap(*slot);
        }
        if (action) {
            action();
            ++ran;
        }
    }
    return ran;
}

void ClearAllDeferred() {
    for (DeferredAction* slot : SlotsInOrder()) {
        ClearDeferred(*slot);
    }
}

}  // namespace kavro::ui
