// The logout: the request on its worker, its completion on the UI thread, and the return of the
// scene to the login state (or the end of the program when the agent chose to exit).
#include <string>

#include "engine/director.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "ui/kavro_mobile.h"
#include "workflow/worker_threads.h"
#include "workflow/workflow_seams.h"

using kavro::engine::PerformInUiThread;

namespace {

// The session that the logout closes, as it stood when the agent confirmed.
struct CLogoutRequest {
    std::string strUserID;
    std::string strSvcID;
    std::string strAgentNm;
    std::string strToken;  // never logged
    int32_t nConnectSeconds = 0;
};

void CompleteLogout(kavro_mobile& scene, const std::string& code) {
    // The recording sweep goes idle; its worker keeps running for the next login.
    g_bStorageThread = false;
    if (code == "0000") {
        const kavro::workflow::CWorkflowSeams& seams = kavro::workflow::WorkflowSeams();
        if (seams.RegisterPhoneState) {
            seams.RegisterPhoneState(false);
        }
        scene.StopUITimer();
        const bool backToLogin = scene.m_bLogout.load();
        scene.SetLogout();
        if (!backToLogin) {
            AddLog("Logout: the program ends");
            kavro::engine::Director::Instance().End();
        }
        return;
    }
    AddLog("Logout error(%s)", code.c_str());
    scene.CallbackMsg(code);
    // The server no longer knows this session: the console leaves it too.
    if (code == "9923" || code == "9922") {
        scene.SetLogout();
    }
}

void RunLogoutWorker(const CLogoutRequest& request) {
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = request.strUserID;
    logout.m_LoginInfo.m_strSvcID = request.strSvcID;
    logout.m_LoginInfo.m_strAgentNm = request.strAgentNm;
    logout.m_LoginInfo.m_strPhoneNumber.clear();
    logout.m_strConnectSec = std::to_string(request.nConnectSeconds);
    logout.m_strToken = request.strToken;
    if (!logout.Query(false)) {
        AddLog("Logout Connect error");
        PerformInUiThread([] {
            if (g_pKavroMobile != nullptr) {
                g_pKavroMobile->CallbackMsg(
                    "로그아웃 연결 시간이 초과되었습니다.\n다시 시도해 주세요.");
            }
        });
        return;
    }
    PerformInUiThread([code = logout.m_strResult] {
        if (g_pKavroMobile != nullptr) {
            CompleteLogout(*g_pKavroMobile, code);
        }
    });
}

}  // namespace

void kavro_mobile::StartLogout() {
    CLogoutRequest request;
    request.strUserID = g_strUserID.Get();
    request.strSvcID = g_strSVCID.Get();
    request.strAgentNm = g_strAgentNm.Get();
    request.strToken = g_strToken.Get();
    CMyTime now;
    CMyTime since = m_tmLastCall;
    request.nConnectSeconds = since.GetIntervalSecond(now);
    kavro::workflow::StartWorker([request = std::move(request)] { RunLogoutWorker(request); });
}

void kavro_mobile::SetLogout() {
    m_bLogout = false;
    m_bLoggedIn = false;
    m_bRelogin = false;

    // The list window with the side screens of the open item, then the navigation state.
    EnableWindow(false);
    m_nListKind = 0;
    m_pSideItem = nullptr;
    m_pImgSelected->SetVisible(false);

    // Every screen and popup of the session.
    m_nListPopupTarget = -1;
    SetListPopup(false, 1);
    m_pSelectPreviewList->RemoveAllItems();
    m_pCallCompletedList->RemoveAllItems();
    InformationQueryRemoveAllChildren();
    for (Node* root : {m_Lobby.pRoot, m_PreviewData.pRoot, m_ListData.pRoot,
                       m_SelectPreviewData.pRoot, m_CallAgain.pRoot, m_ExitAndLogoutPopup.pRoot,
                       m_CallCompleted.pRoot, m_InformationQuery.pRoot, m_Loading.pRoot,
                       m_OptionPopup.pRoot, m_InOption.pRoot, m_EraseRecord.pRoot}) {
        SetVisibleIfDiffers(root, false);
    }
    SetTouchScreen(false, nullptr);
    MessageBoxPopup(false, "", false);

    // The lobby is whole again for the next login; the login form shows the stored identity.
    m_Lobby.pPanel->SetVisible(true);
    m_pSidePanel->SetVisible(true);
    m_Login.pRoot->SetVisible(true);
    ClearLoginScreen();
}
