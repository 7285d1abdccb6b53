// The logout: the request on its worker, its completion on the UI thread, and the return of the
// scene to the login state (or the end of the program when the agent chose to exit).
#include <string>

#include "engine/director.h"
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/session.h"
#include "workflow/ui_steps.h"
#include "workflow/workflow_seams.h"

using kavro::ui::CLogoutScreens;

namespace {

// The session that the logout closes, as it stood when the agent confirmed.
struct CLogoutRequest {
    std::string strUserID;
    std::string strSvcID;
    std::string strAgentNm;
    std::string strToken;  // never logged
    int32_t nConnectSeconds = 0;
};

void CompleteLogout(CLogoutScreens screens, const std::string& code) {
    kavro::ui::CLoginView& login = screens;
    kavro::ui::CMessageView& messages = screens;
    // The recording sweep goes idle; its worker keeps running for the next login.
    g_bStorageThread = false;
    kavro::foundation::CallIfSet(kavro::workflow::WorkflowSeams().Get()->EndSessionWork);
    if (code == "0000") {
        // No call state, automatic run, pause or queued request survives the session.
        if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
            calls->EndSession("logout");
        }
        if (const auto tasks = kavro::foundation::AppTasks()) {
            if (const size_t dropped = tasks->CancelPending()) {
                AddLog("Logout: %zu queued requests dropped", dropped);
            }
        }
        kavro::foundation::CallIfSet(kavro::workflow::WorkflowSeams().Get()->RegisterPhoneState,
                                     false);
        screens.Get<kavro::ui::CSessionView>().StopUITimer();
        const bool backToLogin = login.LogoutChosen();
        login.SetLogout();
        if (!backToLogin) {
            AddLog("Logout: the program ends");
            kavro::engine::Director::Instance().End();
        }
        return;
    }
    AddLog("Logout error(%s)", code.c_str());
    // The message is resolved here, while the main screen still shows: "9923" gives the
    // logout's text. "9922" and "9923" mark the logout for the box's OK; the logout happens
    // now instead (the server no longer knows this session), and SetLogout clears the mark, so
    // the OK only closes the box.
    messages.CallbackMsg(code);
    if (code == "9923" || code == "9922") {
        login.SetLogout();
    }
}

void RunLogoutWorker(const kavro::ui::CSceneHandle& target, const CLogoutRequest& request) {
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = request.strUserID;
    logout.m_LoginInfo.m_strSvcID = request.strSvcID;
    logout.m_LoginInfo.m_strAgentNm = request.strAgentNm;
    logout.m_LoginInfo.m_strPhoneNumber.clear();
    logout.m_strConnectSec = std::to_string(request.nConnectSeconds);
    logout.m_strToken = request.strToken;
    if (!logout.Query(false)) {
        AddLog("Logout Connect error");
        kavro::workflow::OnUiThread<CLogoutScreens>(target, [](CLogoutScreens screens) {
            screens.Get<kavro::ui::CMessageView>().CallbackMsg(
                "로그아웃 연결 시간이 초과되었습니다.\n다시 시도해 주세요.");
        });
        return;
    }
    kavro::workflow::OnUiThread<CLogoutScreens>(
        target,
        [code = logout.m_strResult](CLogoutScreens screens) { CompleteLogout(screens, code); });
}

}  // namespace

namespace kavro::workflow {

void StartLogout() {
    KAVRO_CHECK_UI_THREAD();
    CLogoutRequest request;
    request.strUserID = g_strUserID.Get();
    request.strSvcID = g_strSVCID.Get();
    request.strAgentNm = g_strAgentNm.Get();
    request.strToken = g_strToken.Get();
    if (const CCallController* calls = CallController()) {
        request.nConnectSeconds = calls->SecondsSinceLastCall();
    }
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask(
        "logout", [target, request = std::move(request)] { RunLogoutWorker(target, request); });
}

}  // namespace kavro::workflow
