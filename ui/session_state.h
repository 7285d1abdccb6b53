// The state of the agent's session that the workflows read and write beside the screens: the
// shared work request, the session flags, the open list and the search filters.
//
// The main scene owns one (kavro_mobile derives from it) and hands it to the workflows through
// CSceneOperations::Session(). Threads are named beside each member.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "foundation/my_time.h"
#include "foundation/shared_text.h"
#include "foundation/shared_time.h"
#include "ui/list_kind.h"

namespace kavro::ui {

// Whether a session is open, for the threads that must know it without reaching the scene (the
// result-count poll, the free-space watch): the scene's m_bLoggedIn is this flag. Any thread.
std::atomic<bool>& SessionOpenFlag();
// The result count the lobby shows in its first count row, kept beside the scene's model for the
// result-count poll's thread. Any thread.
CSharedText& SharedResultCount();

struct CSessionState {
    // Time of the last call-related request: set by the session start and the call controller,
    // read by the logout and the call requests (UI thread).
    CSharedTime m_tmLastCall;
    std::atomic<bool> m_bLogout{false};  // also set by the result-code message table
    bool m_bRelogin = false;             // UI thread
    std::atomic<bool>& m_bLoggedIn = SessionOpenFlag();  // read by the poll and watch threads
    std::atomic<bool> m_bNextAfterResult{false};         // cleared by list workers
    std::atomic<bool> m_bLoginRunning{false};  // UI thread: SetLogin sets it, the login completion
                                               // clears it
    // Current list kind (ListKind); also the request type of the list query. Atomic: the
    // next-customer chain sets it on a worker.
    std::atomic<int> m_nListKind{kNoList};

    // Registration kind of the next AddCallResult ("1" preview, "2" other lists, "3" change of a
    // completed customer, "4" new customer). UI thread.
    std::string m_strRegKind;

    // Filters of the recall search (its number and the four customer texts). UI thread: QueryData
    // copies them when the recall list is queried. The call's own number is the call
    // controller's; the SMS and lookup buttons keep theirs apart.
    std::string m_strCallNumber;
    std::string m_strCustomer1, m_strCustomer2, m_strCustomer3, m_strCustomer4;
    std::vector<std::string> m_vtRemoveFile;
    // Search texts (digits) of the recall and completed-call forms, and the completed-calls
    // title chosen from the summary (UI thread).
    std::string m_strRecallFrom, m_strRecallTo;
    std::string m_strCompletedFrom, m_strCompletedTo;
    std::string m_strCompletedTitle;

    // The flags of an open session back to "logged out" (SetLogout, and the scene's start).
    void ResetSessionFlags() {
        m_bLogout = false;
        m_bLoggedIn = false;
        m_bRelogin = false;
        m_nListKind = kNoList;
    }
};

}  // namespace kavro::ui
