// The commands of the list screens, the searches and the exit/logout confirmation, as the touch
// dispatcher runs them (UI thread). Server requests are started through the scene hooks, whose
// workflow operations run their own workers; nothing here waits for the network.
#include "foundation/app_log.h"
#include "foundation/my_format.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;
using kavro::ui::CallHook;
using kavro::ui::SceneHooks;

namespace {

constexpr size_t kPageRows = 20;
constexpr size_t kMinDateDigits = 8;
constexpr const char* kDateFormatMessage = "날짜를 정확히 입력하세요.\n(YYYYMMDD 형식)";

std::string LabelText(Node* row, int tag) {
    auto* label = row != nullptr ? dynamic_cast<Text*>(row->GetChildByTag(tag)) : nullptr;
    return label != nullptr ? label->GetText() : std::string();
}

// The list kind of side-menu index 0 to 4; 0 for any other index.
int ListKindOfSideIndex(int index) {
    static constexpr int kKinds[] = {3, 4, 5, 6, 8};
    return index >= 0 && index < 5 ? kKinds[index] : 0;
}

}  // namespace

bool kavro_mobile::RunListCommand(int tag, Widget* widget) {
    const kavro::ui::CSceneHooks& hooks = SceneHooks();
    switch (tag) {
        case 100:
            CallHook(hooks.SetLogin, *this);
            return true;
        case 1103:
            OpenInformationQueryFromCallScreen();
            return true;
        case 1105:
        case 1106:
        case 1107:
        case 1108:
        case 1109:
            SideAction(widget);
            return true;
        case 1120:
            RefreshList();
            return true;
        case 1121:
        case 1122:
            TurnPage(tag == 1122);
            return true;
        case 1200:
            ChooseHistoryRow(widget);
            return true;
        case 3100:
            ChoosePreviewTitle(widget);
            return true;
        case 3101:
            m_SelectPreviewData.pRoot->SetVisible(false);
            m_pSelectPreviewList->RemoveAllItems();
            return true;
        case 3150:
            CallHook(hooks.QueryPreviewDataTitle, *this);
            return true;
        case 4100:
            ChooseListRow(widget);
            return true;
        case 5101:
            SearchRecall();
            return true;
        case 5102:
            CloseRecallSearch();
            return true;
        case 6100:
            ChooseCompletedTitle(widget);
            return true;
        case 6101:
            SearchCompletedTitles();
            return true;
        case 6102:
            CloseCompletedSearch();
            return true;
        case 7100:
            ChooseInformationRow(widget);
            return true;
        case 7101:
            SearchInformation();
            return true;
        case 7102:
            CloseInformationQuery();
            return true;
        case 8100:
            ConfirmExitOrLogout();
            return true;
        default:
            return false;
    }
}

void kavro_mobile::ShowNotice(const std::string& text, int32_t okAction) {
    MessageBoxPopup(true, text, false);
    m_nConfirmAction = CONFIRM_NONE;
    m_nOkAction = okAction;
}

void kavro_mobile::OpenInformationQueryFromCallScreen() {
    m_strCallNumber = GetOnlyNumber(m_vtCallInfoEdit[0]->GetText());
    AddLog("OpenInformationQueryWindow (true)");
    // The screen opens either way: with a number its rows arrive at once.
    m_pInfoQueryEdit->SetText(m_strCallNumber);
    OpenInformationQueryWindow(true);
    if (!m_strCallNumber.empty()) {
        CallHook(SceneHooks().QueryInformationQuery, *this, m_strCallNumber);
    }
}

void kavro_mobile::RefreshList() {
    const kavro::ui::CSceneHooks& hooks = SceneHooks();
    switch (m_nSideIndex) {
        case 0:
            if (const std::string title = GetPreviewTitle(); !title.empty()) {
                m_nListKind = 3;
                CallHook(hooks.QueryData, *this, title, std::string(), std::string());
            }
            break;
        case 1:
        case 2:
            CallHook(hooks.QueryData, *this, std::string(), std::string(), std::string("1"));
            break;
        case 3:
            SetVisibleIfDiffers(m_CallAgain.pRoot, true);
            EnableWindow(true);
            break;
        case 4:
            SetVisibleIfDiffers(m_CallCompleted.pRoot, true);
            EnableWindow(true);
            break;
        default:
            break;
    }
}

void kavro_mobile::TurnPage(bool bNext) {
    if (m_pSideItem == nullptr) {
        ShowNotice("페이지가 잘못되었습니다.\n프로그램을 다시 시작해 주세요.", OK_QUIT);
        return;
    }
    const std::vector<Node*>& rows = m_pListDataScroll->GetChildren();
    if (rows.empty()) {
        ShowNotice("자료 조회 후 사용해 주세요.", OK_CLOSE);
        return;
    }
    // A page shorter than a full one is the last.
    if (bNext && rows.size() < kPageRows) {
        ShowNotice("더 이상 조회할 데이터가 없습니다.", OK_CLOSE);
        return;
    }
    const std::string key = LabelText(bNext ? rows.back() : rows.front(), 0);
    m_nListKind = ListKindOfSideIndex(m_nSideIndex);
    std::string title;
    if (m_nSideIndex == 0) {
        title = GetPreviewTitle();
    } else if (m_nSideIndex == 4) {
        title = m_strCompletedTitle;
    }
    CallHook(SceneHooks().QueryData, *this, title, key, std::string(bNext ? "1" : "0"));
}

void kavro_mobile::ChooseHistoryRow(Widget* row) {
    const std::string result = LabelText(row, 2);
    const std::string consult = LabelText(row, 3);
    const std::string memo = LabelText(row, 4);
    SetResultValue(0, result);
    SetResultValue(1, consult);
    m_vtResultField[0]->SetText(result);
    m_vtResultField[1]->SetText(consult);
    SetCallInfoText(5, memo);
    m_vtCallInfoEdit[5]->SetText(memo);
}

void kavro_mobile::ChoosePreviewTitle(Widget* row) {
    const std::string title = LabelText(row, 0);
    SetPreviewTitle(title);
    m_pPreviewTitleText->SetText(title);
    if (auto* count = dynamic_cast<Text*>(m_pPreviewTitleText->GetParent()->GetChildByTag(3151))) {
        count->SetText(LabelText(row, 1));
    }
    m_nListKind = 3;
    CallHook(SceneHooks().QueryData, *this, title, std::string(), std::string("1"));
}

void kavro_mobile::ChooseListRow(Widget* row) {
    m_pImgSelected->SetVisible(false);
    m_Lobby.pPanel->SetVisible(true);
    if (auto* refresh = dynamic_cast<Widget*>(m_Lobby.pRoot->GetChildByTag(1120))) {
        refresh->SetVisible(false);
        refresh->SetEnabled(false);
    }
    SendLobbyControl(row);
    EnableWindow(false);
    m_nListKind = 0;
    m_pSideItem = nullptr;
}

void kavro_mobile::SearchRecall() {
    const std::string from = GetOnlyNumber(m_vtCallAgainEdit[0]->GetText());
    const std::string to = GetOnlyNumber(m_vtCallAgainEdit[1]->GetText());
    if (from.size() < kMinDateDigits || to.size() < kMinDateDigits) {
        ShowNotice(kDateFormatMessage, OK_CLOSE);
        return;
    }
    m_strRecallFrom = from;
    m_strRecallTo = to;
    m_strCallNumber = GetOnlyNumber(m_vtCallAgainEdit[2]->GetText());
    m_strCustomer1 = m_vtCallAgainEdit[3]->GetText();
    m_strCustomer2 = m_vtCallAgainEdit[4]->GetText();
    m_strCustomer3 = m_vtCallAgainEdit[5]->GetText();
    m_strCustomer4 = m_vtCallAgainEdit[6]->GetText();
    m_CallAgain.pRoot->SetVisible(false);
    m_nListKind = 6;
    CallHook(SceneHooks().QueryData, *this, std::string(), std::string(), std::string("1"));
}

void kavro_mobile::CloseRecallSearch() {
    m_CallAgain.pRoot->SetVisible(false);
    m_strRecallFrom.clear();
    m_strRecallTo.clear();
    m_strCallNumber.clear();
    m_strCustomer1.clear();
    m_strCustomer2.clear();
    m_strCustomer3.clear();
    m_strCustomer4.clear();
}

void kavro_mobile::ChooseCompletedTitle(Widget* row) {
    m_strCompletedTitle = LabelText(row, 0);
    m_nListKind = 8;
    CallHook(SceneHooks().QueryData, *this, m_strCompletedTitle, std::string(), std::string("1"));
}

void kavro_mobile::SearchCompletedTitles() {
    const std::string from = GetOnlyNumber(m_vtCompletedDateEdit[0]->GetText());
    const std::string to = GetOnlyNumber(m_vtCompletedDateEdit[1]->GetText());
    if (from.size() < kMinDateDigits || to.size() < kMinDateDigits) {
        ShowNotice(kDateFormatMessage, OK_CLOSE);
        return;
    }
    m_strCompletedFrom = from;
    m_strCompletedTo = to;
    AddLog("CallCompleted");
    m_pCallCompletedList->RemoveAllItems();
    CallHook(SceneHooks().QueryCallCompletedTitle, *this, from, to);
}

void kavro_mobile::CloseCompletedSearch() {
    m_CallCompleted.pRoot->SetVisible(false);
    m_strCompletedFrom.clear();
    m_strCompletedTo.clear();
}

void kavro_mobile::ChooseInformationRow(Widget* row) {
    // Label 0 is the key; labels 2 to 6 the number and the four customer fields.
    const std::string key = LabelText(row, 0);
    if (key != GetSelectKey()) {
        SetSelectKey(key);
        if (!GetCallID().empty()) {
            SetCallID("");
        }
    }
    for (int i = 0; i < 5; ++i) {
        const std::string text = LabelText(row, i + 2);
        SetCallInfoText(static_cast<size_t>(i), text);
        m_vtCallInfoEdit[static_cast<size_t>(i)]->SetText(text);
    }
    CloseInformationQuery();
    CallHook(SceneHooks().QueryCallHistory, *this, key);
}

void kavro_mobile::SearchInformation() {
    const std::string number = GetOnlyNumber(m_pInfoQueryEdit->GetText());
    if (number.empty()) {
        CallbackMsg("전화번호를 정확히 입력하고 조회하세요.");
        return;
    }
    CallHook(SceneHooks().QueryInformationQuery, *this, number);
}

void kavro_mobile::CloseInformationQuery() {
    InformationQueryRemoveAllChildren();
    OpenInformationQueryWindow(false);
}

void kavro_mobile::ConfirmExitOrLogout() {
    AddLog("Logout");
    m_bLogout = m_pExitActionText->GetText() == "로그아웃";
    CallHook(SceneHooks().StartLogout, *this);
}
