// The one touch dispatcher of the scene, the message-box buttons, the result-field popups and
// the scroll coupling of column titles.
#include <cstdio>

#include "engine/director.h"
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/my_time.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"
#include "ui/tags.h"

using namespace kavro::engine;
namespace tags = kavro::ui::tag;

void kavro_mobile::touchEvent(Ref* sender, Widget::TouchEventType type) {
    KAVRO_CHECK_UI_THREAD();
    // Only the touch-ended event acts.
    if (type != Widget::TouchEventType::kEnded) {
        return;
    }
    // A quick result's mark lives for one touch.
    m_bNextAfterResult = false;
    auto* widget = dynamic_cast<Widget*>(sender);
    if (widget == nullptr) {
        return;
    }
    // The command of the control's tag; tags without one do nothing.
    const int tag = widget->GetTag();
    RunScreenCommand(tag, widget) || RunOptionCommand(tag, widget) || RunCallCommand(tag, widget) ||
        RunListCommand(tag, widget);
}

bool kavro_mobile::RunScreenCommand(int tag, Widget* widget) {
    switch (tag) {
        // ---- login screen ----
        case tags::kLoginNoAction:  // has the handler, does nothing
            return true;
        case tags::kOpenOptions:
            OpenOptionPopup();
            return true;

        // ---- call screen ----
        case tags::kClearScreen:
            ClearScreen(false);
            return true;
        case tags::kLogout:
        case tags::kExit:
            SetPopupExitAndLogout(tag == tags::kExit ? 1 : 0);
            return true;
        case tags::kOpenInOptions:
            OpenInOptionPopup(true);
            return true;
        case tags::kResultFieldFirst:
        case tags::kResultFieldFirst + 1:
        case tags::kResultFieldFirst + 2:
        case tags::kResultFieldFirst + 3:
        case tags::kResultFieldLast:
            OpenResultFieldPopup(tag);
            return true;

        // ---- list popup ----
        case tags::kListPopupChoice:
            ActionListPopup(widget);
            return true;
        case tags::kListPopupClose:
            m_nListPopupTarget = -1;
            SetListPopup(false, 1);
            return true;

        // ---- exit / logout confirmation ----
        case tags::kExitOrLogoutCancel:
            m_ExitAndLogoutPopup.pRoot->SetVisible(false);
            return true;

        // ---- message box ----
        case tags::kMessageConfirm:
            OnMessageBoxConfirm();
            return true;
        case tags::kMessageCancel:
            OnMessageBoxCancel();
            return true;

        // ---- the in-option log upload ----
        case tags::kLogUpload:
            StartLogUpload(widget);
            return true;
        default:
            return false;
    }
}

void kavro_mobile::OnMessageBoxConfirm() {
    KAVRO_CHECK_UI_THREAD();
    const auto hooks = kavro::ui::SceneHooks().Get();
    if (m_pMsgCancel->IsVisible()) {
        // Two buttons: close, keeping the layout, and do what the opener asked for.
        m_MessageBox.pRoot->SetVisible(false);
        switch (m_nConfirmAction) {
            case CONFIRM_DELETE_RECORDS:
                DeleteChosenRecordings();
                break;
            case CONFIRM_RELOGIN:
                m_bRelogin = true;
                kavro::ui::CallIfSet(hooks->SetLogin, *this);
                break;
            case CONFIRM_NEW_CUSTOMER:
                m_strRegKind = "4";
                kavro::ui::CallIfSet(hooks->AddCallResult, *this);
                break;
            case CONFIRM_CHANGE_COMPLETED:
                m_strRegKind = "3";
                kavro::ui::CallIfSet(hooks->AddCallResult, *this);
                break;
            default:
                break;
        }
        return;
    }
    switch (m_nOkAction) {
        case OK_QUIT:
            AddLog("kavro_mobile: OK ends the program");
            Director::Instance().End();
            break;
        case OK_DOWNLOAD:
            // The box stays open to show the download progress; without the update download
            // there is nothing to wait for and the box closes.
            if (hooks->GetApk) {
                m_pMsgProgress->SetVisible(true);
                m_pMsgProgressText->SetVisible(true);
                hooks->GetApk(*this);
            } else {
                m_MessageBox.pRoot->SetVisible(false);
            }
            break;
        case OK_CLOSE:
            if (m_bLogout) {
                SetLogout();
            } else {
                m_MessageBox.pRoot->SetVisible(false);
            }
            break;
        case OK_CLOSE_RESTORE:
            MessageBoxPopup(false, "", false);
            break;
        default:
            break;
    }
}

void kavro_mobile::OnMessageBoxCancel() {
    KAVRO_CHECK_UI_THREAD();
    MessageBoxPopup(false, "", false);
    m_bRelogin = false;
}

// Prepares the choices for the touched result field. Items and target are set before SetListPopup
// opens the popup. The target is the field's index in the result values: 0 call result, 2 date, 3
// hour, 4 minute.
void kavro_mobile::OpenResultFieldPopup(int tag) {
    switch (tag) {
        case tags::kResultFieldFirst:
            AddLog("Open consolut result popup");
            m_vtListPopupItem = {"1.통화성공", "2.결번", "3.무응답", "4.통화중", "10.기타"};
            m_nListPopupTarget = 0;
            SetListPopup(true, 1);
            break;
        case tags::kResultFieldFirst + 1:
            AddLog("Close consolut result popup");
            m_vtListPopupItem.clear();
            // The consult choices depend on the call result, so SetConsultResultList handles them;
            // this case sets no target itself. The reset paths pass true instead.
            SetConsultResultList(false);
            break;
        case tags::kResultFieldFirst + 2: {
            AddLog("Open date popup");
            m_vtListPopupItem.clear();
            CMyTime day;
            // Each date is added before the day advances, so the list holds today and the next
            // four days. The format matches the one ResetResultFields writes.
            for (int i = 0; i < 5; ++i) {
                m_vtListPopupItem.emplace_back(day.GetDateFmtYMD("-"));
                day.AddDay(1);
            }
            m_nListPopupTarget = 2;
            SetListPopup(true, 1);
            break;
        }
        case tags::kResultFieldFirst + 3:
            AddLog("Open hour popup");
            m_vtListPopupItem.clear();
            // Runs from "00시" to "23시". The two-digit form matches the reset value "00시".
            for (int hour = 0; hour < 24; ++hour) {
                char text[16];
                // Two digits, a three-byte UTF-8 character and the terminator take 6 of the 16
                // bytes.
                std::snprintf(text, sizeof text, "%02d시", hour);
                m_vtListPopupItem.emplace_back(text);
            }
            m_nListPopupTarget = 3;
            SetListPopup(true, 3);
            break;
        case tags::kResultFieldLast:
            AddLog("Open minute popup");
            m_vtListPopupItem.clear();
            // The upper bound is included, which gives six choices: 00, 10, 20, 30, 40 and 50.
            for (int minute = 0; minute <= 50; minute += 10) {
                char text[16];
                std::snprintf(text, sizeof text, "%02d분", minute);
                m_vtListPopupItem.emplace_back(text);
            }
            m_nListPopupTarget = 4;
            SetListPopup(true, 1);
            break;
        default:
            break;
    }
}

// Keeps the column titles above their columns when a list scrolls sideways. Only x is copied, so
// vertical scrolling leaves the titles in place.
void kavro_mobile::ScrollEvent(Ref* sender, ScrollView::EventType type) {
    if (type != ScrollView::EventType::kContainerMoved) {
        return;
    }
    Node* titles = nullptr;
    if (sender == m_pLobbyScroll) {
        titles = m_pLobbyTitleNode;
    } else if (sender == m_pListDataScroll) {
        titles = m_pListDataTitleNode;
    } else if (sender == m_pInfoQueryScroll) {
        titles = m_pInfoQueryTitleNode;
    }
    if (titles != nullptr) {
        // A non-null titles node proves that sender is one of the three scroll views, which makes
        // the downcast valid. A container at x = -120 puts its titles at -120 as well.
        titles->SetPositionX(static_cast<ScrollView*>(sender)->GetInnerContainerPosition().x);
    }
}
