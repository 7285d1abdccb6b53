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
#include "protocol/request_process.h"
#include "ui/list_kind.h"

namespace kavro::ui {

struct CSessionState {
    // The work request; a worker holds work.m_UseMutex across filling, Query and reading the
    // reply (workflow/work_exchange.h).
    CRequestProcess work;
    // Time of the last call-related request: set by the session start and the call workers,
    // read by the logout and the call requests (any thread).
    CSharedTime m_tmLastCall;
    std::atomic<bool> m_bLogout{false};           // also set by the result-code message table
    bool m_bRelogin = false;                      // UI thread
    std::atomic<bool> m_bLoggedIn{false};         // read by the result-count poll thread
    std::atomic<bool> m_bNextAfterResult{false};  // cleared by list workers
    std::atomic<bool> m_bLoginRunning{false};  // UI thread: SetLogin sets it, the login completion
                                               // clears it
    // Current list kind (ListKind); also the request type of the list query. Atomic: the
    // next-customer chain sets it on a worker.
    std::atomic<int> m_nListKind{kNoList};

    // The current call (any thread): the number dialled or the caller's number as the host gave
    // it, and its type for the server ("8" outbound, "6" inbound).
    CSharedText m_strCallingNumber;
    CSharedText m_strCallType;
    // Set when an incoming call was answered while inbound handling was off: the next call end
    // is the end of that call and is ignored (host threads).
    std::atomic<bool> m_bSkipDisconnect{false};
    // Registration kind of the next AddCallResult ("1" preview, "2" other lists, "3" change of a
    // completed customer, "4" new customer). UI thread.
    std::string m_strRegKind;

    // Filters of the recall search and the copies made when a result is registered. UI thread:
    // QueryData copies them on its caller's thread, and lists 6 and 8 are queried from there.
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
        m_bSkipDisconnect = false;
        m_strCallingNumber.Set("");
        m_strCallType.Set("");
    }
};

}  // namespace kavro::ui
