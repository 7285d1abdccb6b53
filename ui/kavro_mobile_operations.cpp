// The views of the login, logout and list workflows (ui/views/): what those workflows ask the
// screens to show, done here with the widgets that show it.
#include "engine/thread_check.h"
#include "ui/kavro_mobile.h"

using namespace kavro::engine;
using kavro::ui::CSceneWidgets;
using kavro::ui::LoginField;

// The scene itself is the widget interface; the reference lives as long as the scene and passes no
// ownership.
CSceneWidgets& kavro::ui::SceneWidgets(kavro_mobile& scene) {
    return scene;
}

kavro::ui::CSceneViews* kavro::ui::MainScene() {
    return g_pKavroMobile;
}

void kavro_mobile::ResetSessionMarks() {
    m_bLogout = false;
    m_bLoggedIn = false;
    m_bRelogin = false;
    m_nListKind = kavro::ui::kNoList;
}

kavro::ui::CListFilters kavro_mobile::ListFilters(int kind) const {
    kavro::ui::CListFilters filters;
    if (kind == kavro::ui::kCompletedList) {
        filters.strFrom = m_strCompletedFrom;
        filters.strTo = m_strCompletedTo;
    } else if (kind == kavro::ui::kRecallList) {
        filters.strFrom = m_strRecallFrom;
        filters.strTo = m_strRecallTo;
        filters.strNumber = m_strCallNumber;
        filters.strCustomer[0] = m_strCustomer1;
        filters.strCustomer[1] = m_strCustomer2;
        filters.strCustomer[2] = m_strCustomer3;
        filters.strCustomer[3] = m_strCustomer4;
    }
    return filters;
}

void kavro_mobile::ShowMessage(const std::string& text, kavro::ui::CMessageActions actions,
                               bool bTwoButtons) {
    KAVRO_CHECK_UI_THREAD();
    MessageBoxPopup(true, text, bTwoButtons);
    m_nConfirmAction = actions.confirm;
    m_nOkAction = actions.ok;
}

kavro::ui::LoginFormTexts kavro_mobile::ReadLoginForm() const {
    kavro::ui::LoginFormTexts texts;
    // Stops at the shorter of the two, so a form with fewer edits leaves the remaining texts at
    // their initial value.
    for (size_t i = 0; i < texts.size() && i < m_vtLoginEdit.size(); ++i) {
        texts[i] = m_vtLoginEdit[i]->GetText();
    }
    return texts;
}

// Indexes the edits without a range check, so the login form must have been built. FocusLoginField
// has the same precondition.
void kavro_mobile::ForgetPassword() {
    m_vtLoginEdit[static_cast<size_t>(LoginField::kPassword)]->SetText("");
}

void kavro_mobile::FocusLoginField(LoginField field) {
    m_vtLoginEdit[static_cast<size_t>(field)]->OpenKeyboard();
}

void kavro_mobile::ShowMainScreen() {
    KAVRO_CHECK_UI_THREAD();
    m_Login.pRoot->SetVisible(false);
    m_Lobby.pRoot->SetVisible(true);
    RefreshLoginMirror();
}

void kavro_mobile::SetLogout() {
    KAVRO_CHECK_UI_THREAD();
    ResetSessionMarks();

    // The list window with the side screens of the open item, then the navigation state.
    EnableWindow(false);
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
    RefreshLoginMirror();
    ClearLoginScreen();
}

void kavro_mobile::ShowAgentName(const std::string& name) {
    KAVRO_CHECK_UI_THREAD();
    m_pTxtAgent->SetText(name);
}

void kavro_mobile::OfferAutoCall(bool bOffer) {
    KAVRO_CHECK_UI_THREAD();
    m_pChkAutoCall->SetVisible(bOffer);
    m_pTxtAutoCall->SetVisible(bOffer);
}

void kavro_mobile::SetNoAnswerLimit(int value, bool bEditable) {
    KAVRO_CHECK_UI_THREAD();
    m_pNoAnswerEdit->SetEnabled(bEditable);
    m_pNoAnswerEdit->SetText(std::to_string(value));
}

void kavro_mobile::ShowIgnoreCount(int value) {
    m_pIgnoreCountEdit->SetText(std::to_string(value));
}

void kavro_mobile::ShowStatistic(size_t row, const std::string& value) {
    // Compares with the text on screen, so a repeated value costs neither a redraw nor a model
    // update. A row beyond the labels is ignored.
    if (row >= m_vtCountText.size() || m_vtCountText[row]->GetText() == value) {
        return;
    }
    m_vtCountText[row]->SetText(value);
    SetCountValue(row, value);
}

void kavro_mobile::SetResultField(size_t i, const std::string& text) {
    // The model takes the value even when no widget exists for index i.
    SetResultValue(i, text);
    if (i < m_vtResultField.size()) {
        m_vtResultField[i]->SetText(text);
    }
}

void kavro_mobile::ShowCustomerList(int kind, std::vector<ListData> records) {
    KAVRO_CHECK_UI_THREAD();
    switch (kind) {
        case kavro::ui::kPreviewList:
            m_SelectPreviewData.pRoot->SetVisible(false);
            m_pSelectPreviewList->RemoveAllItems();
            m_bPreviewLoaded = true;
            break;
        case kavro::ui::kRecallList:
            if (m_CallAgain.pRoot->IsVisible()) {
                m_CallAgain.pRoot->SetVisible(false);
            }
            break;
        case kavro::ui::kCompletedList:
            m_pCallCompletedList->RemoveAllItems();
            if (m_CallCompleted.pRoot->IsVisible()) {
                m_CallCompleted.pRoot->SetVisible(false);
            }
            break;
        default:
            break;
    }
    if (kind != kavro::ui::kPreviewList && m_bPreviewLoaded) {
        m_bPreviewLoaded = false;
        SetPreviewTitle("");
    }
    ScrollView* view = m_pListDataScroll;
    view->RemoveAllChildren();
    view->SetInnerContainerSize(
        Size(view->GetInnerContainerSize().width, view->GetContentSize().height));
    m_vtListData.clear();
    for (ListData& record : records) {
        m_vtListData.push_back(std::make_shared<ListData>(std::move(record)));
    }
    AddListData();
}

void kavro_mobile::EmptyCallHistory() {
    KAVRO_CHECK_UI_THREAD();
    LobbyScrollRemoveAllChildren();
}

void kavro_mobile::ShowCallHistory(const LobbyRecords& records) {
    KAVRO_CHECK_UI_THREAD();
    AddLobbyResultList(records);
}

void kavro_mobile::EmptyInformationRows() {
    KAVRO_CHECK_UI_THREAD();
    InformationQueryRemoveAllChildren();
}

void kavro_mobile::ShowInformationRows(std::vector<InformationQueryData> records) {
    KAVRO_CHECK_UI_THREAD();
    m_vtInfoQuery.clear();
    for (InformationQueryData& record : records) {
        m_vtInfoQuery.push_back(std::make_shared<InformationQueryData>(std::move(record)));
    }
    AddInformationQueryList();
}

void kavro_mobile::ShowPreviewTitles(std::vector<TitleCountData> titles) {
    KAVRO_CHECK_UI_THREAD();
    for (TitleCountData& title : titles) {
        m_vtTitleCount.push_back(std::make_unique<TitleCountData>(std::move(title)));
    }
    AddPreviewList();
    m_SelectPreviewData.pRoot->SetVisible(true);
}

void kavro_mobile::ShowCompletedTitles(std::vector<TitleCountData> titles) {
    KAVRO_CHECK_UI_THREAD();
    for (TitleCountData& title : titles) {
        m_vtTitleCount.push_back(std::make_unique<TitleCountData>(std::move(title)));
    }
    AddCallCompletedList();
}
