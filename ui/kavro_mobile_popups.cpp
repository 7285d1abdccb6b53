// Message box, CallbackMsg, the list popup with the consult-result rule, the exit/logout
// confirmation and the option popup openers.
#include <algorithm>

#include "engine/text_metrics.h"
#include "engine/thread_check.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "foundation/status_signal.h"
#include "protocol/popup_message.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;

void kavro_mobile::MessageBoxPopup(bool bShow, const std::string& text, bool bTwoButtons) {
    KAVRO_CHECK_UI_THREAD();
    m_MessageBox.pRoot->SetVisible(bShow);
    if (bShow) {
        m_pMsgText->SetText(text);
    }
    // Only x positions change, and only when they differ.
    const float half = m_MessageBox.pPanel->GetContentSize().width * 0.5f;
    float confirmX = half;
    if (bTwoButtons) {
        confirmX = half - 0.5f * m_pMsgConfirm->GetContentSize().width - 20.0f;
        SetVisibleIfDiffers(m_pMsgCancel, true);
        const float cancelX = half + 0.5f * m_pMsgCancel->GetContentSize().width + 20.0f;
        if (m_pMsgCancel->GetPositionX() != cancelX) {
            m_pMsgCancel->SetPositionX(cancelX);
        }
    } else {
        SetVisibleIfDiffers(m_pMsgCancel, false);
    }
    if (m_pMsgConfirm->GetPositionX() != confirmX) {
        m_pMsgConfirm->SetPositionX(confirmX);
    }
}

void kavro_mobile::ShowCallbackMessage(const std::string& text) {
    ShowMessage(text, {OK_CLOSE, CONFIRM_NONE}, false);
}

void kavro_mobile::CallbackMsg(const std::string& code) {
    // Any thread. The text is resolved now, with the screens as they are at this moment: a
    // logout answered "9923" switches to the login panel right after this call, and its message
    // is the logout's, not the login's. The message table answers "is the login panel showing"
    // from the widget on the UI thread and from the refreshed mirror elsewhere.
    const std::string message = GetPopupMessage(code);
    const std::string text = message.empty() ? code : message;
    // The box is built on the UI thread: now (posted) or, while the application is in the
    // background, when it returns (the one pending message box, the latest wins).
    DeferredAction show = [text] {
        if (g_pKavroMobile != nullptr) {
            g_pKavroMobile->ShowCallbackMessage(text);
        }
    };
    if (kavro::ui::ParkOrClear(g_pMessageBoxFunction, show)) {
        return;
    }
    PerformInUiThread(std::move(show));
}

Button* kavro_mobile::CreateCustomButton() {
    return Button::Create("Textures/Img_Gray_Light.png", "Textures/Img_Gray_S.png", "");
}

void kavro_mobile::SetListPopup(bool bUse, int nWidth) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("kavro_mobile::SetListPopup start bUse(%d) nWidth", bUse ? 1 : 0);
    // Closing empties the popup. Opening starts from an empty container as well: buttons left
    // from an opening that was never closed would pile up under the new ones.
    m_pListPopupContainer->RemoveAllChildren();
    if (!bUse) {
        m_vtListPopupItem.clear();
    } else if (!m_vtListPopupItem.empty()) {
        // Every choice must lie inside the container: at least one column, and a last column
        // that is only partly filled still gets its row.
        const int columns = std::max(nWidth, 1);
        const int count = static_cast<int>(m_vtListPopupItem.size());
        const int rows = (count + columns - 1) / columns;
        const float height = static_cast<float>(rows) * kChoiceHeight + 4.0f;

        float widest = 0.0f;
        for (const std::string& item : m_vtListPopupItem) {
            Button* choice = CreateCustomButton();
            choice->SetScale9Enabled(true);
            choice->SetAnchorPoint(Vec2(0.0f, 0.0f));
            choice->SetTag(2100);
            choice->SetName(item);
            BindTouch(choice);
            Text* label = Text::Create(item, kFont, 28.0f);
            label->SetTag(0);
            label->SetAnchorPoint(Vec2(0.0f, 0.5f));
            label->SetPosition(40.0f, 42.0f);
            choice->AddChild(label);
            m_pListPopupContainer->AddChild(choice);
            widest = std::max(widest, label->GetContentSize().width);
        }
        const float width = widest + 80.0f;

        // From the last choice to the first, filling the right column from the bottom up and
        // moving one column left when it is full: the first choice ends at the top left.
        const std::vector<Node*>& children = m_pListPopupContainer->GetChildren();
        int column = columns - 1;
        int m = 0;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto* choice = static_cast<Button*>(*it);
            choice->SetScale9Enabled(true);
            choice->SetContentSize(Size(width, kChoiceHeight));
            int row = 0;
            if (m == rows) {
                --column;
                row = 0;
                m = 1;
            } else {
                row = m;
                ++m;
            }
            choice->SetPosition(width * static_cast<float>(column) + 2.0f,
                                static_cast<float>(row) * kChoiceHeight + 2.0f);
        }
        m_pListPopupContainer->SetContentSize(
            Size(width * static_cast<float>(columns) + 4.0f, height));
    }
    SetVisibleIfDiffers(m_ListPopup.pRoot, bUse);
    AddLog("kavro_mobile::SetListPopup end bUse(%d) nWidth", bUse ? 1 : 0);
}

void kavro_mobile::ActionListPopup(Widget* choice) {
    KAVRO_CHECK_UI_THREAD();
    auto* label = choice != nullptr ? dynamic_cast<Text*>(choice->GetChildByTag(0)) : nullptr;
    const std::string text = label != nullptr ? label->GetText() : std::string();
    const int target = m_nListPopupTarget;
    if (label != nullptr && target >= 0 && target < static_cast<int>(m_vtResultField.size())) {
        SetResultValue(static_cast<size_t>(target), text);
        m_vtResultField[static_cast<size_t>(target)]->SetText(text);
        if (target == 0) {
            SetConsultResultList(true);
        }
    }
    m_nListPopupTarget = -1;
    SetListPopup(false, 1);
}

namespace {

// Whether a consult result belongs to a call result whose code is prefix.
bool ConsultFits(const std::string& prefix, const std::string& consult) {
    if (prefix == "1") {
        return consult.empty() || consult[0] != '9';
    }
    if (prefix == "2") {
        return consult.compare(0, 4, "9002") == 0;
    }
    return !consult.empty() && consult[0] == '9';
}

}  // namespace

void kavro_mobile::SetConsultResultList(bool bAuto) {
    std::vector<std::string> matches;
    {
        std::unique_lock<std::mutex> lock(m_ModelMutex);
        if (m_vtResultValue.size() < 2) {
            return;
        }
        const std::string& result = m_vtResultValue[0];
        const size_t dot = result.find('.');
        if (dot == std::string::npos) {
            return;
        }
        const std::string prefix = result.substr(0, dot);
        for (const std::string& consult : m_vtConsultResult) {
            if (ConsultFits(prefix, consult)) {
                matches.push_back(consult);
            }
        }
        if (bAuto) {
            // The label follows at the next refresh.
            if (!matches.empty() && m_vtResultValue[1] != matches.front()) {
                m_vtResultValue[1] = matches.front();
                lock.unlock();
                NotifyStatusChanged();
            }
            return;
        }
    }
    m_vtListPopupItem.insert(m_vtListPopupItem.end(), matches.begin(), matches.end());
    m_nListPopupTarget = 1;
    SetListPopup(true, 1);
}

bool kavro_mobile::RefuseExitNow() {
    KAVRO_CHECK_UI_THREAD();
    if (g_nRecordRemainCount.load() >= 1) {
        ShowMessage(
            "파일 전송 중이라서 프로그램을\n종료할 수 없습니다. 잠시 후 다시 시도해 주세요.",
            {OK_CLOSE, CONFIRM_NONE}, false);
        return true;
    }
    const auto dialUnderWay = kavro::ui::SceneHooks().Get()->DialUnderWay;
    if (!kavro::ui::HostPort().Get()->IsIdle() || (dialUnderWay && dialUnderWay())) {
        ShowMessage(
            "통화중에는 프로그램을 종료할 수 없습니다.\n통화를 종료하고 다시 시도해 주세요.",
            {OK_CLOSE, CONFIRM_NONE}, false);
        return true;
    }
    return false;
}

void kavro_mobile::SetPopupExitAndLogout(int nExit) {
    KAVRO_CHECK_UI_THREAD();
    if (RefuseExitNow()) {
        return;
    }
    const std::string word = nExit != 0 ? "종료" : "로그아웃";
    m_pExitTitle->SetText(word + " 하시겠습니까?");
    m_pExitActionText->SetText(word);
    m_ExitAndLogoutPopup.pRoot->SetVisible(true);
}

void kavro_mobile::OpenOptionPopup() {
    KAVRO_CHECK_UI_THREAD();
    AddLog("Open option popup");
    SetVisibleIfDiffers(m_OptionPopup.pRoot, true);
    SetVisibleIfDiffers(m_pOptionButton, false);
}

void kavro_mobile::OpenInOptionPopup(bool bOpen) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("Open in option popup");
    m_InOption.pRoot->SetVisible(bOpen);
}
