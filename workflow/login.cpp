// The login: the form check on the UI thread and the login exchange on its worker.
#include <algorithm>

#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "workflow/session.h"
#include "workflow/session_steps.h"
#include "workflow/ui_steps.h"

using kavro::ui::LoginField;
using kavro::workflow::CLoginReply;

namespace {

// One login exchange at a time: a second tap meanwhile would open a second session. The scene a
// login runs for, from SetLogin to its completion (a login of a scene that is gone runs no
// more). UI thread.
kavro::ui::CSceneHandle g_loginRunningFor;

// The texts of the login form, in box order, when the login started.
struct CLoginForm {
    std::string strUserID;
    std::string strSvcID;
    std::string strAgentNm;
    std::string strPassword;
    // Becomes "Ignore" in the request when true, and an empty text otherwise.
    bool bRelogin = false;
};

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

void RunLoginWorker(const kavro::ui::CSceneHandle& target, CLoginForm form) {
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
        kavro::workflow::OnUiThread<kavro::ui::CViews<kavro::ui::CMessageView>>(
            target, [text = std::string(login.FailureMessage())](
                        kavro::ui::CViews<kavro::ui::CMessageView> screens) {
                g_loginRunningFor = kavro::ui::CSceneHandle();
                screens.Get<kavro::ui::CMessageView>().CallbackMsg(text);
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
    kavro::workflow::OnUiThread<kavro::ui::CSessionScreens>(
        target, [reply = std::move(reply)](kavro::ui::CSessionScreens screens) {
            g_loginRunningFor = kavro::ui::CSceneHandle();
            kavro::workflow::CompleteLogin(screens, reply);
        });
}

}  // namespace

namespace kavro::workflow {

void SetLogin(kavro::ui::CLoginScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    kavro::ui::CLoginView& login = screens;
    kavro::ui::CMessageView& messages = screens;
    AddLog("SetLogin");
    if (g_strDBServerIP.Empty()) {
        AddLog("IP Address Empty.");
        messages.ShowMessage("IP주소를 입력해 주세요.", {kavro::ui::OK_CLOSE_RESTORE});
        return;
    }
    static constexpr const char* kMissing[] = {
        "ID를 입력해 주세요.",
        "서비스ID를 입력해 주세요.",
        "상담원명 입력해 주세요.",
        "비밀번호를 입력해 주세요.",
    };
    kavro::ui::LoginFormTexts texts = login.ReadLoginForm();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) {
            messages.ShowMessage(kMissing[i], {kavro::ui::OK_CLOSE});
            return;
        }
    }
    // One login exchange at a time: a second tap meanwhile would open a second session.
    if (g_loginRunningFor.Get() != nullptr) {
        AddLog("SetLogin ignored: a login is running");
        return;
    }
    CLoginForm form;
    form.strUserID = texts[static_cast<size_t>(LoginField::kUserId)];
    form.strSvcID = texts[static_cast<size_t>(LoginField::kServiceId)];
    form.strAgentNm = texts[static_cast<size_t>(LoginField::kAgentName)];
    form.strPassword = std::move(texts[static_cast<size_t>(LoginField::kPassword)]);
    Wipe(texts[static_cast<size_t>(LoginField::kPassword)]);
    form.bRelogin = login.ReloginAsked();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    g_loginRunningFor = target;
    if (!kavro::foundation::PostAppTask("login", [target, form = std::move(form)]() mutable {
            RunLoginWorker(target, std::move(form));
        })) {
        g_loginRunningFor = kavro::ui::CSceneHandle();
    }
}

}  // namespace kavro::workflow
