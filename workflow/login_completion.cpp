// The login completion on the UI thread: the session identity, the main screen and the upload
// account for "0000"; the refusal message with its follow-up for any other result.
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "engine/settings_store.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/popup_message.h"
#include "ui/kavro_mobile.h"
#include "workflow/session_steps.h"

using kavro::engine::PerformInUiThread;
using kavro::engine::SettingsStore;

namespace kavro::workflow {

namespace {

// The decimal value of text (0 when it holds none), within the 32-bit range.
int32_t DecimalOf(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

void StoreIfChanged(const char* key, const std::string& value) {
    SettingsStore& store = SettingsStore::Instance();
    if (store.GetStringForKey(key, "") != value) {
        store.SetStringForKey(key, value);
    }
}

void OpenSession(kavro_mobile& scene, const CLoginReply& reply) {
    // 1. The identity the server accepted, remembered for the next start.
    g_strUserID.Set(reply.strUserID);
    StoreIfChanged(S_USER_ID, reply.strUserID);
    g_strSVCID.Set(reply.strSvcID);
    StoreIfChanged(S_SVC_ID, reply.strSvcID);
    g_strAgentNm.Set(reply.strAgentNm);
    StoreIfChanged(S_AGENT_ID, reply.strAgentNm);
    // The password is not kept anywhere once the server has accepted it.
    scene.m_vtLoginEdit[3]->SetText("");

    // 2. and 3. The agent is waiting.
    g_strStateIcon.Set("Textures/Img_Waiting.png");
    g_strNowState.Set("대기중");
    scene.m_pTxtAgent->SetText(reply.strAgentNm);

    // 4. The main screen, empty.
    scene.ClearScreen(true);
    scene.m_Login.pRoot->SetVisible(false);
    scene.m_Lobby.pRoot->SetVisible(true);

    // 5. The upload account and the no-answer time of the server.
    g_strFTPServerIP.Set(reply.strFtpIP);
    const int32_t port = DecimalOf(reply.strFtpPort);
    g_nFTPServerPort = static_cast<uint16_t>(port > 0 && port <= 65535 ? port : 0);
    g_strServerFTPDir.Set(reply.strFtpDir);
    g_strServerFTPID.Set(reply.strFtpID);
    g_strServerFTPPW.Set(reply.strFtpPW);
    g_strUseRecord.Set(reply.strUseRecord);
    g_nNoAnswerTime = DecimalOf(reply.strNoAnswerTime);

    // 6. Automatic calling is not offered to user IDs beginning with "99".
    const bool offerAutoCall = reply.strUserID.rfind("99", 0) != 0;
    scene.m_pChkAutoCall->SetVisible(offerAutoCall);
    scene.m_pTxtAutoCall->SetVisible(offerAutoCall);

    // 7. The server's no-answer time, or with 55 the agent's own choice.
    const SettingsStore& store = SettingsStore::Instance();
    if (g_nNoAnswerTime.load() == 55) {
        const int32_t own = store.GetIntegerForKey(S_TWO_WAIT_TIME, kDefaultTwoWaitTime);
        scene.m_pNoAnswerEdit->SetEnabled(true);
        scene.m_pNoAnswerEdit->SetText(std::to_string(own));
        g_nNoAnswerTimeLimit = own;
    } else {
        scene.m_pNoAnswerEdit->SetEnabled(false);
        scene.m_pNoAnswerEdit->SetText(std::to_string(g_nNoAnswerTime.load()));
        g_nNoAnswerTimeLimit = g_nNoAnswerTime.load();
    }
    scene.m_pIgnoreCountEdit->SetText(
        std::to_string(store.GetIntegerForKey(S_TWO_IGNORE_COUNT, kDefaultTwoIgnoreCount)));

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
        PerformInUiThread([] {
            if (g_pKavroMobile != nullptr) {
                g_pKavroMobile->ReturnNative(99, "");
            }
        });
        return;
    }

    // 10. and 11.
    scene.EnableRecordUI(reply.strUseRecord == "1");
    StartConsultStep(scene);
}

void ExplainRefusal(kavro_mobile& scene, const std::string& code) {
    AddLog("Login Failed (%s)", code.c_str());
    scene.m_nOkAction = kavro_mobile::OK_QUIT;
    scene.m_nConfirmAction = kavro_mobile::CONFIRM_NONE;
    kavro::engine::EditBox* focus = nullptr;
    bool twoButtons = false;
    if (code == "9916") {
        scene.m_nOkAction = kavro_mobile::OK_CLOSE;
        focus = scene.m_vtLoginEdit[0];
    } else if (code == "9915") {
        // OK logs in again, taking over the session that is still open elsewhere.
        scene.m_nConfirmAction = kavro_mobile::CONFIRM_RELOGIN;
        scene.m_nOkAction = kavro_mobile::OK_CLOSE;
        focus = scene.m_vtLoginEdit[2];
        twoButtons = true;
    } else if (code == "9919") {
        scene.m_nConfirmAction = kavro_mobile::CONFIRM_RELOGIN;
        scene.m_nOkAction = kavro_mobile::OK_CLOSE;
        focus = scene.m_vtLoginEdit[2];
    } else if (code == "9917") {
        scene.m_bRelogin = false;
        scene.m_nOkAction = kavro_mobile::OK_CLOSE;
        focus = scene.m_vtLoginEdit[3];
    } else if (code == "9920" || code == "9921") {
        scene.m_nOkAction = kavro_mobile::OK_CLOSE;
    } else if (code == "9929") {
        scene.m_nOkAction = kavro_mobile::OK_CLOSE_RESTORE;
    }
    // Any other code keeps OK action 0: its OK ends the program.
    if (focus != nullptr) {
        focus->OpenKeyboard();
    }
    scene.MessageBoxPopup(true, GetPopupMessage(code), twoButtons);
}

}  // namespace

void CompleteLogin(kavro_mobile& scene, const CLoginReply& reply) {
    if (reply.strResult == "0000") {
        OpenSession(scene, reply);
    } else {
        ExplainRefusal(scene, reply.strResult);
    }
}

}  // namespace kavro::workflow
