// The login completion on the UI thread: the session identity, the main screen and the upload
// account for "0000"; the refusal message with its follow-up for any other result.
#include <cstdint>

#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/decimal.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/popup_message.h"
#include "workflow/session_steps.h"
#include "workflow/ui_steps.h"

using kavro::engine::SettingsStore;
using kavro::ui::CMessageActions;
using kavro::ui::LoginField;

namespace kavro::workflow {

namespace {

// The decimal value of a reply field; a field that is no number counts as 0 and is logged.
int32_t DecimalOf(const char* field, const std::string& text) {
    if (const std::optional<int32_t> value = kavro::foundation::ParseInt32(text)) {
        return *value;
    }
    AddLog("Login reply: %s (%s) is no number, 0 is used", field, text.c_str());
    return 0;
}

void StoreIfChanged(const char* key, const std::string& value) {
    SettingsStore& store = SettingsStore::Instance();
    if (store.GetStringForKey(key, "") != value) {
        store.SetStringForKey(key, value);
    }
}

void OpenSession(kavro::ui::CSessionScreens screens, const CLoginReply& reply) {
    kavro::ui::CLoginView& login = screens;
    kavro::ui::CSessionView& session = screens;
    kavro::ui::CCustomerView& customer = screens;
    // 1. The identity the server accepted, remembered for the next start.
    g_strUserID.Set(reply.strUserID);
    StoreIfChanged(S_USER_ID, reply.strUserID);
    g_strSVCID.Set(reply.strSvcID);
    StoreIfChanged(S_SVC_ID, reply.strSvcID);
    g_strAgentNm.Set(reply.strAgentNm);
    StoreIfChanged(S_AGENT_ID, reply.strAgentNm);
    // The password is not kept anywhere once the server has accepted it.
    login.ForgetPassword();

    // 2. and 3. The agent is waiting.
    g_strStateIcon.Set("Textures/Img_Waiting.png");
    g_strNowState.Set("대기중");
    session.ShowAgentName(reply.strAgentNm);

    // 4. The main screen, empty.
    customer.ClearScreen(true);
    login.ShowMainScreen();

    // 5. The upload account and the no-answer time of the server.
    g_strFTPServerIP.Set(reply.strFtpIP);
    const int32_t port = DecimalOf("upload port", reply.strFtpPort);
    g_nFTPServerPort = static_cast<uint16_t>(port > 0 && port <= 65535 ? port : 0);
    g_strServerFTPDir.Set(reply.strFtpDir);
    g_strServerFTPID.Set(reply.strFtpID);
    g_strServerFTPPW.Set(reply.strFtpPW);
    g_strUseRecord.Set(reply.strUseRecord);
    g_nNoAnswerTime = DecimalOf("no-answer time", reply.strNoAnswerTime);

    // 6. Automatic calling is not offered to user IDs beginning with "99".
    const bool offerAutoCall = reply.strUserID.rfind("99", 0) != 0;
    session.OfferAutoCall(offerAutoCall);

    // 7. The server's no-answer time, or with 55 the agent's own choice.
    const SettingsStore& store = SettingsStore::Instance();
    if (g_nNoAnswerTime.load() == 55) {
        const int32_t own = store.GetIntegerForKey(S_TWO_WAIT_TIME, kDefaultTwoWaitTime);
        session.SetNoAnswerLimit(own, true);
        g_nNoAnswerTimeLimit = own;
    } else {
        session.SetNoAnswerLimit(g_nNoAnswerTime.load(), false);
        g_nNoAnswerTimeLimit = g_nNoAnswerTime.load();
    }
    session.ShowIgnoreCount(store.GetIntegerForKey(S_TWO_IGNORE_COUNT, kDefaultTwoIgnoreCount));

    // 8. What the session runs with.
    AddLog(
        "user_id(%s), svcid(%s), name(%s), ftp_ip(%s), record use(%s), device_model(%s), "
        "os(%s), app version(%s), app version code(%s), ftp_dir(%s), audio rec(%s), auto rec "
        "txt(%s), m4a txt(%s), log txt(%s)",
        reply.strUserID.c_str(), reply.strSvcID.c_str(), reply.strAgentNm.c_str(),
        reply.strFtpIP.c_str(), reply.strUseRecord == "1" ? "true" : "false",
        g_strDeviceName.Get().c_str(), g_strOSVersion.Get().c_str(),
        g_strDeviceVersion.Get().c_str(), g_strAppVersionCode.Get().c_str(),
        reply.strFtpDir.c_str(), g_strAutoRecordDir.Get().c_str(),
        g_strAutoRecordTxtDir.Get().c_str(), g_strM4aDir.Get().c_str(), g_strLogDir.Get().c_str());

    // 9. Without the phone's recording directory the console cannot work.
    if (g_strAutoRecordDir.Empty()) {
        OnUiThread<kavro::ui::CViews<kavro::ui::CLoginView>>(
            kavro::ui::CSceneHandle::Current(), [](kavro::ui::CViews<kavro::ui::CLoginView> s) {
                s.Get<kavro::ui::CLoginView>().ReturnNative(99, "");
            });
        return;
    }

    // 10. and 11.
    session.EnableRecordUI(reply.strUseRecord == "1");
    StartConsultStep();
}

// What the login does after a refusal: the box's actions, its buttons and the login box that
// takes the keyboard. A code not in the table keeps OK action 0: its OK ends the program.
struct CRefusal {
    const char* code;
    CMessageActions actions;
    bool bTwoButtons;
    bool bForgetRelogin;  // the next login sends no "Ignore"
    LoginField focus;
    bool bFocus;
};

constexpr CRefusal kRefusals[] = {
    {"9916", {kavro::ui::OK_CLOSE}, false, false, LoginField::kUserId, true},
    // OK logs in again, taking over the session that is still open elsewhere.
    {"9915",
     {kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_RELOGIN},
     true,
     false,
     LoginField::kAgentName,
     true},
    {"9919",
     {kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_RELOGIN},
     false,
     false,
     LoginField::kAgentName,
     true},
    {"9917", {kavro::ui::OK_CLOSE}, false, true, LoginField::kPassword, true},
    {"9920", {kavro::ui::OK_CLOSE}, false, false, LoginField::kUserId, false},
    {"9921", {kavro::ui::OK_CLOSE}, false, false, LoginField::kUserId, false},
    {"9929", {kavro::ui::OK_CLOSE_RESTORE}, false, false, LoginField::kUserId, false},
};

void ExplainRefusal(kavro::ui::CSessionScreens screens, const std::string& code) {
    kavro::ui::CLoginView& login = screens;
    AddLog("Login Failed (%s)", code.c_str());
    CRefusal refusal{"", {kavro::ui::OK_QUIT}, false, false, LoginField::kUserId, false};
    for (const CRefusal& row : kRefusals) {
        if (code == row.code) {
            refusal = row;
        }
    }
    if (refusal.bForgetRelogin) {
        login.ForgetRelogin();
    }
    if (refusal.bFocus) {
        login.FocusLoginField(refusal.focus);
    }
    screens.Get<kavro::ui::CMessageView>().ShowMessage(GetPopupMessage(code), refusal.actions,
                                                       refusal.bTwoButtons);
}

}  // namespace

void CompleteLogin(kavro::ui::CSessionScreens screens, const CLoginReply& reply) {
    if (reply.strResult == "0000") {
        OpenSession(screens, reply);
    } else {
        ExplainRefusal(screens, reply.strResult);
    }
}

}  // namespace kavro::workflow
