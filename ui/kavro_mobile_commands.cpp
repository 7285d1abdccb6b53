// The commands of the list screens, the searches and the exit/logout confirmation, as the touch
// dispatcher runs them (UI thread). Server requests are started through the scene hooks, whose
// workflow operations run their own workers; nothing here waits for the network.
#include "foundation/app_log.h"
#include "foundation/my_format.h"
#include "ui/kavro_mobile.h"
#include "ui/list_kind.h"
#include "ui/paging.h"
#include "ui/scene_hooks.h"
#include "ui/tags.h"

using namespace kavro::engine;
using namespace kavro::ui;  // list kinds
namespace paging = kavro::ui::paging;
namespace tags = kavro::ui::tag;
using kavro::ui::CallIfSet;
using kavro::ui::SceneHooks;

namespace {

// Turns the tag of a tapped widget into one action. RunListCommand picks the handler, which reads
// edit boxes or the labels of the tapped row, keeps what it needs in scene members and, where data
// is wanted, calls a scene hook. A row carries its data as Text children whose tags are column
// numbers, so a row handler needs nothing but the widget. m_nSideIndex and m_nListKind are the
// shared state that tells which list a refresh, a page turn or an arriving result belongs to. The
// searches check their input before they store it, so a refused search leaves the earlier criteria
// as they were.
constexpr size_t kMinDateDigits = 8;
constexpr const char* kDateFormatMessage = "날짜를 정확히 입력하세요.\n(YYYYMMDD 형식)";

// A null row, a missing child and a child that is not a Text all give an empty string, so callers
// cannot tell a missing column from a blank one.
std::string LabelText(Node* row, int tag) {
    auto* label = row != nullptr ? dynamic_cast<Text*>(row->GetChildByTag(tag)) : nullptr;
    return label != nullptr ? label->GetText() : std::string();
}

}  // namespace

bool kavro_mobile::RunListCommand(int tag, Widget* widget) {
    const auto hooks = SceneHooks().Get();
    switch (tag) {
        case tags::kLogin:
            CallIfSet(hooks->SetLogin, *this);
            return true;
        case tags::kOpenInformationQuery:
            OpenInformationQueryFromCallScreen();
            return true;
        case tags::kSideMenuFirst:
        case tags::kSideMenuFirst + 1:
        case tags::kSideMenuFirst + 2:
        case tags::kSideMenuFirst + 3:
        case tags::kSideMenuLast:
            SideAction(widget);
            return true;
        case tags::kRefreshList:
            RefreshList();
            return true;
        case tags::kPreviousPage:
        case tags::kNextPage:
            TurnPage(tag == tags::kNextPage);
            return true;
        case tags::kHistoryRow:
            ChooseHistoryRow(widget);
            return true;
        case tags::kPreviewTitleRow:
            ChoosePreviewTitle(widget);
            return true;
        case tags::kPreviewTitleClose:
            m_SelectPreviewData.pRoot->SetVisible(false);
            m_pSelectPreviewList->RemoveAllItems();
            return true;
        case tags::kPreviewTitle:
            CallIfSet(hooks->QueryPreviewDataTitle);
            return true;
        case tags::kListRow:
            ChooseListRow(widget);
            return true;
        case tags::kRecallSearch:
            SearchRecall();
            return true;
        case tags::kRecallClose:
            CloseRecallSearch();
            return true;
        case tags::kCompletedTitleRow:
            ChooseCompletedTitle(widget);
            return true;
        case tags::kCompletedSearch:
            SearchCompletedTitles();
            return true;
        case tags::kCompletedClose:
            CloseCompletedSearch();
            return true;
        case tags::kInformationRow:
            ChooseInformationRow(widget);
            return true;
        case tags::kInformationSearch:
            SearchInformation();
            return true;
        case tags::kInformationClose:
            CloseInformationQuery();
            return true;
        case tags::kExitOrLogoutConfirm:
            ConfirmExitOrLogout();
            return true;
        default:
            return false;
    }
}

void kavro_mobile::OpenInformationQueryFromCallScreen() {
    // A number of its own: the recall search's number (m_strCallNumber) is not this one.
    const std::string number = GetOnlyNumber(m_vtCallInfoEdit[0]->GetText());
    AddLog("OpenInformationQueryWindow (true)");
    // The screen opens either way: with a number its rows arrive at once.
    m_pInfoQueryEdit->SetText(number);
    OpenInformationQueryWindow(true);
    if (!number.empty()) {
        CallIfSet(SceneHooks().Get()->QueryInformationQuery, *this, number);
    }
}

// What a refresh does depends on the side menu entry: 0 to 2 repeat a query, while 3 and 4 reopen
// their search popup, because those lists depend on criteria the user enters.
void kavro_mobile::RefreshList() {
    const auto hooks = SceneHooks().Get();
    switch (m_nSideIndex) {
        case 0:
            // Without a chosen preview title nothing is queried and the list kind stays as it was.
            if (const std::string title = GetPreviewTitle(); !title.empty()) {
                m_nListKind = kPreviewList;
                CallIfSet(hooks->QueryData, *this, title, std::string(),
                          std::string(paging::kNone));
            }
            break;
        case 1:
        case 2:
            CallIfSet(hooks->QueryData, *this, std::string(), std::string(),
                      std::string(paging::kNext));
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

// Pages are reached by key, not by page number: the request carries the key of the row at the edge
// of the current page and the direction to go from there.
void kavro_mobile::TurnPage(bool bNext) {
    // ChooseListRow and ResetState set this pointer to null, so paging is refused until a side
    // menu entry is active again.
    if (m_pSideItem == nullptr) {
        ShowMessage("페이지가 잘못되었습니다.\n프로그램을 다시 시작해 주세요.",
                    {OK_QUIT, CONFIRM_NONE}, false);
        return;
    }
    const std::vector<Node*>& rows = m_pListDataScroll->GetChildren();
    // This test must come before back() and front(), which are undefined on an empty vector.
    if (rows.empty()) {
        ShowMessage("자료 조회 후 사용해 주세요.", {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    // A page shorter than a full one is the last.
    if (bNext && rows.size() < paging::kPageRows) {
        ShowMessage("더 이상 조회할 데이터가 없습니다.", {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    // Label 0 holds the key: the last row's for the next page, the first row's for the previous
    // one. A last page of exactly kPageRows rows passes the check above, so its request is still
    // sent.
    const std::string key = LabelText(bNext ? rows.back() : rows.front(), 0);
    // The kind is derived again from the side index, because other handlers change m_nListKind in
    // between.
    m_nListKind = ListKindOfSideIndex(m_nSideIndex);
    std::string title;
    // Entries 0 and 4 are lists under a title, which must go with each page request; the others
    // send an empty title.
    if (m_nSideIndex == 0) {
        title = GetPreviewTitle();
    } else if (m_nSideIndex == 4) {
        title = m_strCompletedTitle;
    }
    CallIfSet(SceneHooks().Get()->QueryData, *this, title, key,
              std::string(bNext ? paging::kNext : paging::kPrevious));
}

// Copies a past call's result, consult and memo onto the call screen. Each text goes to both the
// stored value and its widget, and the two must stay equal.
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

// The stored title outlives this tap: RefreshList and TurnPage read it back through
// GetPreviewTitle.
void kavro_mobile::ChoosePreviewTitle(Widget* row) {
    const std::string title = LabelText(row, 0);
    SetPreviewTitle(title);
    m_pPreviewTitleText->SetText(title);
    // The count label is a sibling of the title text, so it is searched for under their common
    // parent and skipped if absent.
    if (auto* count = dynamic_cast<Text*>(
            m_pPreviewTitleText->GetParent()->GetChildByTag(tags::kPreviewTitleCount))) {
        count->SetText(LabelText(row, 1));
    }
    m_nListKind = kPreviewList;
    CallIfSet(SceneHooks().Get()->QueryData, *this, title, std::string(),
              std::string(paging::kNext));
}

void kavro_mobile::ChooseListRow(Widget* row) {
    m_pImgSelected->SetVisible(false);
    m_Lobby.pPanel->SetVisible(true);
    if (auto* refresh = dynamic_cast<Widget*>(m_Lobby.pRoot->GetChildByTag(tags::kRefreshList))) {
        refresh->SetVisible(false);
        refresh->SetEnabled(false);
    }
    // This reads m_nListKind to choose the columns and the remembered key, so the kind may be
    // reset to kNoList only afterwards.
    SendLobbyControl(row);
    EnableWindow(false);
    m_nListKind = kNoList;
    m_pSideItem = nullptr;
}

void kavro_mobile::SearchRecall() {
    const std::string from = GetOnlyNumber(m_vtCallAgainEdit[0]->GetText());
    const std::string to = GetOnlyNumber(m_vtCallAgainEdit[1]->GetText());
    // The date boxes take at most 8 characters, so an accepted date has exactly eight digits:
    // 20200101 passes, while 2020010 with seven is refused.
    if (from.size() < kMinDateDigits || to.size() < kMinDateDigits) {
        ShowMessage(kDateFormatMessage, {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    // QueryData gets an empty title and key below, so the criteria are not among its arguments;
    // they stay in these members of the scene passed to it. Boxes 0 and 1 are the dates, 2 the
    // number, 3 to 6 the customer fields.
    m_strRecallFrom = from;
    m_strRecallTo = to;
    m_strCallNumber = GetOnlyNumber(m_vtCallAgainEdit[2]->GetText());
    m_strCustomer1 = m_vtCallAgainEdit[3]->GetText();
    m_strCustomer2 = m_vtCallAgainEdit[4]->GetText();
    m_strCustomer3 = m_vtCallAgainEdit[5]->GetText();
    m_strCustomer4 = m_vtCallAgainEdit[6]->GetText();
    m_CallAgain.pRoot->SetVisible(false);
    m_nListKind = kRecallList;
    CallIfSet(SceneHooks().Get()->QueryData, *this, std::string(), std::string(),
              std::string(paging::kNext));
}

// Closing drops the stored criteria, including the shared call number; the texts in the edit boxes
// are not touched here.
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
    // Kept in a member because TurnPage sends the same title again for side index 4.
    m_strCompletedTitle = LabelText(row, 0);
    m_nListKind = kCompletedList;
    CallIfSet(SceneHooks().Get()->QueryData, *this, m_strCompletedTitle, std::string(),
              std::string(paging::kNext));
}

void kavro_mobile::SearchCompletedTitles() {
    const std::string from = GetOnlyNumber(m_vtCompletedDateEdit[0]->GetText());
    const std::string to = GetOnlyNumber(m_vtCompletedDateEdit[1]->GetText());
    if (from.size() < kMinDateDigits || to.size() < kMinDateDigits) {
        ShowMessage(kDateFormatMessage, {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    m_strCompletedFrom = from;
    m_strCompletedTo = to;
    AddLog("CallCompleted");
    m_pCallCompletedList->RemoveAllItems();
    CallIfSet(SceneHooks().Get()->QueryCallCompletedTitle, from, to);
}

// The dates are cleared but m_strCompletedTitle is kept, so paging through an already chosen title
// still works.
void kavro_mobile::CloseCompletedSearch() {
    m_CallCompleted.pRoot->SetVisible(false);
    m_strCompletedFrom.clear();
    m_strCompletedTo.clear();
}

void kavro_mobile::ChooseInformationRow(Widget* row) {
    // Label 0 is the key; labels 2 to 6 the number and the four customer fields. The row only
    // names the customer of the call on the screen (the caller of an inbound call, most often):
    // the call keeps its ID, so that its end and its result still name it.
    const std::string key = LabelText(row, 0);
    if (key != GetSelectKey()) {
        SetSelectKey(key);
    }
    for (int i = 0; i < 5; ++i) {
        const std::string text = LabelText(row, i + 2);
        SetCallInfoText(static_cast<size_t>(i), text);
        m_vtCallInfoEdit[static_cast<size_t>(i)]->SetText(text);
    }
    CloseInformationQuery();
    CallIfSet(SceneHooks().Get()->QueryCallHistory, *this, key);
}

void kavro_mobile::SearchInformation() {
    const std::string number = GetOnlyNumber(m_pInfoQueryEdit->GetText());
    if (number.empty()) {
        CallbackMsg("전화번호를 정확히 입력하고 조회하세요.");
        return;
    }
    CallIfSet(SceneHooks().Get()->QueryInformationQuery, *this, number);
}

void kavro_mobile::CloseInformationQuery() {
    InformationQueryRemoveAllChildren();
    OpenInformationQueryWindow(false);
}

void kavro_mobile::ConfirmExitOrLogout() {
    AddLog("Logout");
    // Asked again at the confirm: a call that began, or a record file that came, while the
    // question was open would be lost with the session (the phone's events stop with it).
    if (RefuseExitNow()) {
        AddLog("Logout refused: a call or an upload is under way");
        m_ExitAndLogoutPopup.pRoot->SetVisible(false);
        return;
    }
    m_bLogout = m_pExitActionText->GetText() == "로그아웃";
    CallIfSet(SceneHooks().Get()->StartLogout);
}
