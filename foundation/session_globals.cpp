#include "foundation/session_globals.h"

#include "foundation/status_signal.h"
#include "foundation/wake_list.h"

CSharedText g_strUserID;
CSharedText g_strSVCID;
CSharedText g_strAgentNm;
CSharedText g_strToken;

CSharedText g_strFTPServerIP;
std::atomic<uint16_t> g_nFTPServerPort{0};
CSharedText g_strServerFTPDir;
CSharedText g_strServerFTPID;
CSharedText g_strServerFTPPW;
CSharedText g_strUseRecord;
std::atomic<int32_t> g_nNoAnswerTime{0};
std::atomic<int32_t> g_nNoAnswerTimeLimit{0};
CSharedText g_strDBServerIP;

// These seven start values equal the kDefault constants of settings_keys.h, so a reader that runs
// before LoadStoredOptions sees what an empty store would give. Change both together.
std::atomic<bool> g_bAlarm{true};
std::atomic<bool> g_bUseData{false};
std::atomic<bool> g_bInbound{false};
std::atomic<bool> g_bAlarmDisk{true};
std::atomic<int32_t> g_nFreeDiskSpace{15};
std::atomic<bool> g_bIsTwoNumber{false};
std::atomic<bool> g_bIsAutoCall{false};

std::mutex g_Mutex;
std::mutex g_FuncMutex;
std::mutex g_muWait;
std::condition_variable g_cv;
std::string g_strFindAddress;

std::atomic<bool> g_bBackground{false};
std::atomic<bool> g_bStorageThread{false};
std::atomic<bool> g_bFirstThread{false};
std::atomic<bool> g_bAutoCallDisconnectThread{false};
std::atomic<bool> g_bIsNowAutoCall{false};
CWatchedAtomic<bool> g_bIsCalling{false, &NotifyStatusChanged};
CSharedText g_strOriginalSendNum;
CSharedText g_strNowState{"", &NotifyStatusChanged};
CSharedText g_strStateIcon{"", &NotifyStatusChanged};
// CMyTime() is the current time, as SetNow() relies on, so before a first call these hold roughly
// the program's start and not an empty time.
CSharedTime g_CallTime;
CSharedTime g_InCallTime;

CWatchedAtomic<int32_t> g_nRecordRemainCount{0, &NotifyStatusChanged};
CWatchedAtomic<int32_t> g_nRecordSendCount{0, &NotifyStatusChanged};
std::atomic<int32_t> g_nTotal{0};
std::atomic<int32_t> g_nIn{0};
std::atomic<int32_t> g_nOut{0};
std::atomic<int32_t> g_nNoConnect{0};

std::atomic<float> g_fLoopTime{180.0f};
CWatchedAtomic<bool> g_bResImage{false, &NotifyStatusChanged};
CSharedTime g_ResCountTime{&kavro::foundation::NotifyResultCountTimeChanged};
