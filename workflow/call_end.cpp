// The end of a call as the host reports it (DisconnectCall): the skip-once rule of an inbound
// call answered while inbound handling was off, the end of an automatic run, the dropped-call
// notice and the record information file that the recording sweep later pairs with the
// recording.
#include <mutex>
#include <string>

#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "host/entry_names.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/no_answer_watcher.h"

using kavro::ui::CSceneOperations;

namespace {

constexpr const char* kEntry = kavro::host::kDisconnectCallExportName;

// The text of the call end handled last, until a new call starts. A host that reports one end
// twice sends the same text again; the second report is then ignored instead of sending a
// second dropped-call notice (and, in automatic calling, a second "3.무응답").
std::mutex g_EndMutex;
bool g_bEndHandled = false;   // guarded by g_EndMutex
std::string g_strHandledEnd;  // guarded by g_EndMutex

bool IsRepeatedEnd(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_EndMutex);
    if (g_bEndHandled && g_strHandledEnd == text) {
        return true;
    }
    g_bEndHandled = true;
    g_strHandledEnd = text;
    return false;
}

void WriteRecordFile(const std::string& text, const std::string& number) {
    const kavro::calls::RecordLine line(text);
    const CMyTime start = line.IsOutbound() ? g_CallTime.Get() : g_InCallTime.Get();
    const kavro::calls::RecordFileOutcome outcome =
        kavro::calls::WriteRecordInfoFile(g_strAutoRecordTxtDir.Get(), start, CMyTime(), text);
    using kavro::calls::RecordFileResult;
    if (outcome.result == RecordFileResult::kWritten) {
        AddLog("Make record text file(%s) callid(%s)", outcome.path.c_str(),
               outcome.content.c_str());
        return;
    }
    if (outcome.result == RecordFileResult::kTooFewItems) {
        AddLog("Make record text file skipped: %zu items, %zu needed", line.Size(),
               kavro::calls::kRecordMinItems);
    } else if (outcome.result == RecordFileResult::kNoDirectory) {
        AddLog("Make record text file skipped: the host gave no AUTO_RECORD_TXT_DIR");
    }
    AddLog("Make record text file error(%s) telnum(%s) callid(%s) result(%d)", outcome.path.c_str(),
           number.c_str(), text.c_str(), outcome.error);
}

}  // namespace

namespace kavro::workflow {

void ForgetHandledCallEnd() {
    std::lock_guard<std::mutex> lock(g_EndMutex);
    g_bEndHandled = false;
    g_strHandledEnd.clear();
}

void DisconnectCall(const std::string& text) {
    CSceneOperations* scene = kavro::ui::MainScene();
    if (scene != nullptr && !g_bInbound.load() && scene->Session().m_bSkipDisconnect.load()) {
        scene->Session().m_bSkipDisconnect = false;
        return;  // the end of the incoming call answered while inbound handling was off
    }
    if (IsRepeatedEnd(text)) {
        AddLog("%s repeated call end ignored(%s)", kEntry, text.c_str());
        return;
    }
    if (text.empty()) {
        kavro::engine::DebugLog("%s file error(%s)", kEntry, text.c_str());
        g_bIsCalling = false;
        ShowWaitingState();
        if (scene != nullptr) {
            scene->CallbackMsg(
                "전화끊기 실패\n데이터가 비어있거나\nAndroid 버전이 9.0 이상입니다.");
        }
    }
    if (g_bAutoCallDisconnectThread.load()) {
        g_bAutoCallDisconnectThread = false;
        g_bIsNowAutoCall = false;
        StopNoAnswerWatch();
        AddLog("%s user disconnect auto call", kEntry);
    }
    const bool recordOn = g_strUseRecord.Get() == "1";
    const std::string number = kavro::calls::CallEndNumber(text, recordOn, g_strSimOperator.Get());
    AddLog("%s(%s), (%s)", kEntry, number.c_str(), text.c_str());
    if (scene != nullptr && scene->Session().m_bLoggedIn.load()) {
        CallbackDropCall(*scene);
    } else {
        // No session (logged out, or the logout completed meanwhile): nothing to notify, but
        // the call is no longer in progress and its record file is still written.
        AddLog("%s no session, no dropped-call notice", kEntry);
        g_bIsCalling = false;
        g_bIsNowAutoCall = false;
        ShowWaitingState();
    }
    if (recordOn) {
        WriteRecordFile(text, number);
    }
}

}  // namespace kavro::workflow
