// The login: the form check on the UI thread and the login exchange on its worker.
#include <algorithm>

#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "ui/kavro_mobile.h"
#include "workflow/session_steps.h"
#include "workflow/worker_threads.h"

using kavro::engine::PerformInUiThread;
using kavro::workflow::CLoginReply;

namespace {

// The texts of the login form, in box order, when the login started.
struct CLoginForm {
    std::string strUserID;
    std::string strSvcID;
    std::string strAgentNm;
    std::string strPassword;
    bool bRelogin = false;
};

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

void RunLoginWorker(CLoginForm form) {
    CLoginProcess login;
    login.m_LoginInfo.m_strUserID = form.strUserID;
    login.m_LoginInfo.m_strSvcID = form.strSvcID;
    login.m_LoginInfo.m_strAgentNm = form.strAgentNm;
    login.m_LoginInfo.m_strPassword = form.strPassword;
    login.m_LoginInfo.m_strPhoneNumber = g_strPhoneNumber.Get();
    login.m_LoginInfo.m_strIgnore = form.bRelogin ? "Ignore" : "";
    Wipe(form.strPassword);
    AddLog("SetLogin send query(%s), (%s), (%s), (%s), (%s)", form.strUserID.c_str(),
           form.strSvcID.c_str(), form.strAgentNm.c_str(),
           login.m_LoginInfo.m_strPhoneNumber.c_str(), login.m_LoginInfo.m_strIgnore.c_str());

    const bool exchanged = login.Query(true);
    Wipe(login.m_LoginInfo.m_strPassword);
    if (!exchanged) {
        AddLog("Login Failed (Connect error)");
        // The connection text, or the refused reply's own (wrong key, incomplete login reply).
        PerformInUiThread([text = std::string(login.FailureMessage())] {
            if (g_pKavroMobile != nullptr) {
                g_pKavroMobile->m_bLoginRunning = false;
                g_pKavroMobile->CallbackMsg(text);
            }
        });
        return;
    }
    if (!login.m_strToken.empty()) {
        g_strToken.Set(login.m_strToken);
    }
    CLoginReply reply;
    reply.strUserID = form.strUserID;
    reply.strSvcID = form.strSvcID;
    reply.strAgentNm = form.strAgentNm;
    reply.strResult = login.m_strResult;
    reply.strFtpIP = login.m_strFtpIP;
    reply.strFtpPort = login.m_strFtpPort;
    reply.strFtpDir = login.m_strFtpDir;
    reply.strFtpID = login.m_strFtpID;
    reply.strFtpPW = login.m_strFtpPW;
    reply.strUseRecord = login.m_strUseRecord;
    reply.strNoAnswerTime = login.m_strNoAnswerTime;
    PerformInUiThread([reply = std::move(reply)] {
        if (g_pKavroMobile != nullptr) {
            g_pKavroMobile->m_bLoginRunning = false;
            kavro::workflow::CompleteLogin(*g_pKavroMobile, reply);
        }
    });
}

}  // namespace

void kavro_mobile::SetLogin() {
    AddLog("SetLogin");
    if (g_strDBServerIP.Empty()) {
        AddLog("IP Address Empty.");
        MessageBoxPopup(true, "IP주소를 입력해 주세요.", false);
        m_nConfirmAction = CONFIRM_NONE;
        m_nOkAction = OK_CLOSE_RESTORE;
        return;
    }
    static constexpr const char* kMissing[] = {
        "ID를 입력해 주세요.",
        "서비스ID를 입력해 주세요.",
        "상담원명 입력해 주세요.",
        "비밀번호를 입력해 주세요.",
    };
    for (size_t i = 0; i < m_vtLoginEdit.size() && i < 4; ++i) {
        if (m_vtLoginEdit[i]->GetText().empty()) {
            MessageBoxPopup(true, kMissing[i], false);
            m_nConfirmAction = CONFIRM_NONE;
            m_nOkAction = OK_CLOSE;
            return;
        }
    }
    // One login exchange at a time: a second tap meanwhile would open a second session.
    if (m_bLoginRunning.exchange(true)) {
        AddLog("SetLogin ignored: a login is running");
        return;
    }
    CLoginForm form;
    form.strUserID = m_vtLoginEdit[0]->GetText();
    form.strSvcID = m_vtLoginEdit[1]->GetText();
    form.strAgentNm = m_vtLoginEdit[2]->GetText();
    form.strPassword = m_vtLoginEdit[3]->GetText();
    form.bRelogin = m_bRelogin;
    kavro::workflow::StartWorker(
        [form = std::move(form)]() mutable { RunLoginWorker(std::move(form)); });
}
