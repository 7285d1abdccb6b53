// Process-wide session identity, upload account and state variables.
//
// Texts that workers read while another thread may replace them are CSharedText; flags and
// counters shared between threads are atomics. What the lobby's status strip shows (the state
// text and picture, the record counters, the new-result indicator, the call flag) tells the
// status refresh itself when it changes (NotifyStatusChanged, status_signal.h): a CSharedText
// made with the change function, or a CWatchedAtomic. The owner of each variable (the part of
// the console that writes it) is named beside it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/shared_text.h"
#include "foundation/shared_time.h"
#include "foundation/watched_atomic.h"

// Session identity (written by the login completion on the UI thread; read by workers).
extern CSharedText g_strUserID;
extern CSharedText g_strSVCID;
extern CSharedText g_strAgentNm;
extern CSharedText g_strToken;  // written by the login worker; an empty reply keeps the old one

// Upload account delivered by the login reply. The password lives in memory only.
extern CSharedText g_strFTPServerIP;
extern std::atomic<uint16_t> g_nFTPServerPort;
extern CSharedText g_strServerFTPDir;
extern CSharedText g_strServerFTPID;
extern CSharedText g_strServerFTPPW;
extern CSharedText g_strUseRecord;
extern std::atomic<int32_t> g_nNoAnswerTime;
extern std::atomic<int32_t> g_nNoAnswerTimeLimit;
extern CSharedText g_strDBServerIP;

// Options fed from the settings store at start-up (see settings_keys.h).
extern std::atomic<bool> g_bAlarm;
extern std::atomic<bool> g_bUseData;
extern std::atomic<bool> g_bInbound;
extern std::atomic<bool> g_bAlarmDisk;
extern std::atomic<int32_t> g_nFreeDiskSpace;
extern std::atomic<bool> g_bIsTwoNumber;
extern std::atomic<bool> g_bIsAutoCall;

// Locks shared across parts.
extern std::mutex g_Mutex;      // recording sweep against commands that touch its files
extern std::mutex g_FuncMutex;  // deferred screen actions and the pending inbound action
extern std::mutex g_muWait;     // contact-lookup hand-over, with g_cv
extern std::condition_variable g_cv;
extern std::string g_strFindAddress;  // contact name from the host; guarded by g_muWait

// Application and call state.
extern std::atomic<bool> g_bBackground;  // lifecycle: the application is in the background
// Flags that the log and the console's documents know by these names, though none of them is a
// thread: what each one means is said beside it.
//
// The recording sweep uploads while set (the login sets it, the logout clears it). Written by
// the session's UI-thread steps, read by the sweep's thread.
extern std::atomic<bool> g_bStorageThread;
// The sweep has made its first pass since the program started: later passes wait the whole
// interval. The sweep's thread.
extern std::atomic<bool> g_bFirstThread;
// Published by the call controller from its state (workflow/call_controller.h) and written
// nowhere else; read by the screens and the host edges:
//   g_bAutoCallDisconnectThread  the ringing automatic call is watched for its answer, or its
//                                end ends the run (answered, or before the no-answer limit)
//   g_bIsNowAutoCall             an automatic run is on and its current call is not answered
//   g_bIsCalling                 a call is asked for, on the phone, or due after the run's pause
extern std::atomic<bool> g_bAutoCallDisconnectThread;
extern std::atomic<bool> g_bIsNowAutoCall;
extern CWatchedAtomic<bool> g_bIsCalling;
extern CSharedText g_strOriginalSendNum;  // outbound: number of the current call
extern CSharedText g_strNowState;         // agent status text
extern CSharedText g_strStateIcon;        // its icon picture path
// Start of the current outbound call (the server accepted it; make-call worker) and of the
// current incoming call (one second before its number arrived; host thread). The call end names
// the record information file after them.
extern CSharedTime g_CallTime;
extern CSharedTime g_InCallTime;

// Recording upload counts (recording sweep).
extern CWatchedAtomic<int32_t> g_nRecordRemainCount;
extern CWatchedAtomic<int32_t> g_nRecordSendCount;
extern std::atomic<int32_t> g_nTotal;
extern std::atomic<int32_t> g_nIn;
extern std::atomic<int32_t> g_nOut;
extern std::atomic<int32_t> g_nNoConnect;

// Result-count poll.
extern std::atomic<float> g_fLoopTime;    // interval in seconds, initially 180
extern CWatchedAtomic<bool> g_bResImage;  // "changed" marker for the screen
// Time of the last result-count poll; the call workers put it back by one interval so that the
// poll runs at once. Every change wakes the poll (ResultCountTimeChanges, wake_list.h).
extern CSharedTime g_ResCountTime;
