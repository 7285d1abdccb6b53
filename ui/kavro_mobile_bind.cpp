// Binding the widgets of the loaded screens to the scene's handles, and the touch handlers.
//
// Every look-up goes through CLayoutBinder, so a layout that lacks a name or tag, or holds a
// widget of another kind, stops the start-up with the file and the widget's path.
#include <initializer_list>

#include "foundation/host_config.h"
#include "ui/kavro_mobile.h"
#include "ui/layout_binder.h"
#include "ui/tags.h"

using namespace kavro::engine;
namespace tags = kavro::ui::tag;
using kavro::ui::CLayoutBinder;

namespace {

// The column-title node of a list: parent / "Panel_Title" / "Node_Title", where "Node_Title"
// must also be the child with tag 0 (the scroll coupling finds it by that tag).
Node* BindTitleNode(CLayoutBinder& binder, Node* parent) {
    Node* panelTitle = binder.ByName<Node>(parent, "Panel_Title");
    Node* nodeTitle = binder.ByName<Node>(panelTitle, "Node_Title");
    // A non-null nodeTitle was found under panelTitle, so this one test also covers the
    // dereference of panelTitle. The tag check compares pointers: another child with tag 0 in
    // front of "Node_Title" fails it too.
    if (nodeTitle != nullptr && panelTitle->GetChildByTag(0) != nodeTitle) {
        binder.Fail("widget \"" + binder.PathOf(nodeTitle) + "\" must carry tag 0");
        // The failure is recorded in the caller's binder, and callers notice it through
        // binder.Ok(), not through the null returned here.
        return nullptr;
    }
    return nodeTitle;
}

}  // namespace

// Routes the widget's touches to touchEvent, the one handler shared by everything bound in
// InstallTouchHandlers. The widget must not be null. The lambda captures this, so the listener
// must not run after the scene is gone.
void kavro_mobile::BindTouch(Widget* widget) {
    widget->SetTouchEnabled(true);
    widget->SetTouchEventListener(
        [this](Ref* sender, Widget::TouchEventType type) { touchEvent(sender, type); });
}

// Must succeed before BindCallHistory, which reads the column titles through the
// m_pListDataTitleNode set here.
bool kavro_mobile::BindListData() {
    CLayoutBinder binder("csd/ListData.csb", m_ListData.pRoot);
    m_pListDataScroll =
        binder.ByTag<ScrollView>(binder.ByName<Node>(m_ListData.pPanel, "Img_Border"), 0);
    m_pListDataTitleNode = BindTitleNode(binder, m_ListData.pPanel);
    // The look-ups above may leave null pointers behind and are judged together here, so no bound
    // member may be dereferenced before this test. The other Bind methods keep the same order.
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    m_pListDataScroll->SetEventListener(
        [this](Ref* sender, ScrollView::EventType type) { ScrollEvent(sender, type); });
    m_pListDataScroll->SetScrollBarEnabled(false);
    return true;
}

bool kavro_mobile::BindInformationQuery() {
    CLayoutBinder binder("csd/InformationQuery.csb", m_InformationQuery.pRoot);
    m_pInfoQueryScroll =
        binder.ByTag<ScrollView>(binder.ByName<Node>(m_InformationQuery.pPanel, "Img_Border"), 0);
    // Found by tag: "Panel_Title" is the panel's child 1, "Node_Title" its child 0.
    m_pInfoQueryTitleNode = binder.ByTag<Node>(binder.ByTag<Node>(m_InformationQuery.pPanel, 1), 0);
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    // This scroll view, the one of ListData and the one of the lobby history all report to
    // ScrollEvent; the sender argument is what tells them apart in the call.
    m_pInfoQueryScroll->SetEventListener(
        [this](Ref* sender, ScrollView::EventType type) { ScrollEvent(sender, type); });
    m_pInfoQueryScroll->SetScrollBarEnabled(false);
    return true;
}

// Binds the lobby's side panel and agent information, and also the version text of the login
// screen, which has its own binder so that an error names its own file. InstallTouchHandlers later
// uses m_pSidePanel as the parent of the side menu's tags.
bool kavro_mobile::BindLobby() {
    CLayoutBinder binder("csd/LobbyScene.csb", m_Lobby.pRoot);
    m_pLobbyTitleNode = BindTitleNode(binder, binder.ByName<Node>(m_Lobby.pPanel, "CallHistory"));
    m_pSidePanel = binder.ByName<Node>(m_Lobby.pRoot, "SidePanel");
    m_pImgSelected = binder.ByName<ImageView>(m_pSidePanel, "Img_Selected");
    m_pChkAutoCall = binder.ByName<CheckBox>(m_pSidePanel, "Ch_AutoCall");
    m_pTxtAutoCall = binder.ByName<Text>(m_pSidePanel, "Txt_AutoCall");
    Node* info = binder.ByName<Node>(m_Lobby.pRoot, "UserInformationPanel");
    m_pTxtAgent = binder.ByName<Text>(info, "Txt_Agent");
    m_pTxtState = binder.ByName<Text>(info, "Txt_State");
    m_pImgState = binder.ByName<ImageView>(info, "Img_State");
    m_pImgRecord = binder.ByName<ImageView>(info, "Img_Record");
    m_pTxtRecordTitle = binder.ByName<Text>(info, "Txt_Record_Title");
    m_pTxtRecord = binder.ByName<Text>(info, "Txt_Record");
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    // The box is found by name here but by tag in InstallTouchHandlers, and RunCallCommand picks
    // SaveCheckBox by that tag. Without this check, the box shown and the box that reacts to
    // touches could be different widgets. It has to follow the Ok() test because it dereferences
    // the box.
    if (m_pChkAutoCall->GetTag() != tags::kAutoCall) {
        binder.Fail("widget \"SidePanel/Ch_AutoCall\" must carry tag 1124");
        return FailFrom(binder);
    }

    CLayoutBinder login("csd/LoginScene.csb", m_Login.pRoot);
    m_pTxtVersion = login.ByName<Text>(m_Login.pPanel, "Txt_Version");
    if (!login.Ok()) {
        return FailFrom(login);
    }
    // With no version set, the text from the layout stays.
    if (const std::string version = g_strDeviceVersion.Get(); !version.empty()) {
        m_pTxtVersion->SetText(version);
    }
    return true;
}

bool kavro_mobile::BindLobbyIndicators() {
    CLayoutBinder binder("csd/LobbyScene.csb", m_Lobby.pRoot);
    Node* results = binder.ByName<Node>(m_Lobby.pPanel, "CallResultPanel");
    // The path is "CallResultPanel", its child 0, then that row's child 2. It is the same row 0
    // whose count text BindCallScreen takes from child 1.
    m_pResultImage = binder.ByTag<Node>(binder.ByTag<Node>(results, 0), 2);
    Node* buttons = binder.ByName<Node>(m_Lobby.pPanel, "ButtonPanel");
    Button* call = binder.ByName<Button>(buttons, "Bt_Call");
    m_pCallButtonText = binder.ByTag<Text>(call, 0);
    m_pChkTwoNumber = binder.ByName<CheckBox>(buttons, "Ch_TwoNumber");
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    // These tags select the action in RunCallCommand: kCall leads to PressCallButton and
    // kTwoNumber to SaveCheckBox. SaveCheckBox treats any tag other than kTwoNumber as the
    // automatic call setting, so a wrong tag would store the wrong option.
    if (call->GetTag() != tags::kCall || m_pChkTwoNumber->GetTag() != tags::kTwoNumber) {
        binder.Fail("\"ButtonPanel/Bt_Call\" must carry tag 1101 and \"Ch_TwoNumber\" tag 1123");
        return FailFrom(binder);
    }
    return true;
}

bool kavro_mobile::BindCallScreen() {
    CLayoutBinder binder("csd/LobbyScene.csb", m_Lobby.pRoot);
    Node* info = binder.ByName<Node>(m_Lobby.pPanel, "CallInformationPanel");
    Node* result = binder.ByName<Node>(m_Lobby.pPanel, "CallAddResultPanel");
    // Position in this vector is the frame's index: 0 is the call number, 1 to 4 the customer
    // frames, 5 the memo frame, which lives under a different panel. Reordering the names shifts
    // the indexes. Clearing first keeps a repeated bind from appending a second set.
    m_vtCallInfoFrame.clear();
    for (const char* name : {"Img_CallNumber_Bg", "Img_Customer_0", "Img_Customer_1",
                             "Img_Customer_2", "Img_Customer_3"}) {
        m_vtCallInfoFrame.push_back(binder.ByName<Node>(info, name));
    }
    m_vtCallInfoFrame.push_back(binder.ByName<Node>(result, "Img_CallResMemo"));

    m_vtResultField.clear();
    // The expected tag rises by one per frame, so the order of the names is tied to the tags in
    // the layout. "Img_CallResHour", fourth in the list, must hold a text with tag
    // kResultFieldFirst + 3.
    int tag = tags::kResultFieldFirst;
    for (const char* frame : {"Img_CallMainResultType", "Img_CallSubResultType", "Img_CallResDate",
                              "Img_CallResHour", "Img_CallResMin"}) {
        Text* label = binder.ByName<Text>(binder.ByName<Node>(result, frame), "Txt_Data");
        if (label != nullptr && label->GetTag() != tag) {
            binder.Fail("widget \"" + binder.PathOf(label) + "\" must carry tag " +
                        std::to_string(tag));
        }
        // Pushed even when null, and the tag advances regardless, so later fields are still
        // compared with their own tag. The Ok() test below returns before a null entry is used.
        m_vtResultField.push_back(label);
        ++tag;
    }

    Node* counts = binder.ByName<Node>(m_Lobby.pPanel, "CallResultPanel");
    m_vtCountText.clear();
    const size_t rows = counts != nullptr ? counts->GetChildrenCount() : 0;
    // An empty panel needs its own failure: the loop below would not run at all, and the bind
    // would succeed with no count texts.
    if (counts != nullptr && rows == 0) {
        binder.Fail("\"CallResultPanel\" holds no count rows");
    }
    // Uses the child count as the range of tags, so the children must carry 0 to rows - 1 without
    // a gap. Four children tagged 0, 1, 2 and 4 fail at tag 3, and the loop ends there.
    for (size_t i = 0; i < rows && binder.Ok(); ++i) {
        Node* row = binder.ByTag<Node>(counts, static_cast<int>(i));
        m_vtCountText.push_back(binder.ByTag<Text>(binder.ByTag<Node>(row, 1), 0));
    }
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    // ShowResultCounts changes m_vtCountValue under the same mutex. The sizes set here are its
    // bounds: it writes item i to row i + 1, so with four rows items 0 to 2 land in rows 1 to 3
    // and a fourth item is dropped. Assigning also blanks values from an earlier bind.
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    m_vtResultValue.assign(m_vtResultField.size(), std::string());
    m_vtCountValue.assign(m_vtCountText.size(), std::string());
    return true;
}

// Each popup has its own binder, so an error names the right layout. The first layout that fails
// ends the method, leaving the members of the later popups unbound.
bool kavro_mobile::BindPopups() {
    CLayoutBinder box("csd/MessageBox.csb", m_MessageBox.pRoot);
    m_pMsgText = box.ByTag<Text>(m_MessageBox.pPanel, 1);
    m_pMsgConfirm = box.ByTag<Button>(m_MessageBox.pPanel, tags::kMessageConfirm);
    m_pMsgCancel = box.ByTag<Button>(m_MessageBox.pPanel, tags::kMessageCancel);
    // Looks below the confirm button bound two lines earlier, so it must stay after that look-up.
    m_pMsgConfirmText = box.ByTag<Text>(m_pMsgConfirm, 0);
    m_pMsgProgress = box.ByTag<ProgressBar>(m_MessageBox.pPanel, 2);
    m_pMsgProgressText = box.ByTag<Text>(m_MessageBox.pPanel, 3);
    if (!box.Ok()) {
        return FailFrom(box);
    }

    CLayoutBinder exit("csd/ExitAndLogoutPopup.csb", m_ExitAndLogoutPopup.pRoot);
    m_pExitTitle = exit.ByName<Text>(m_ExitAndLogoutPopup.pPanel, "Txt_Title");
    m_pExitAction = exit.ByName<Button>(m_ExitAndLogoutPopup.pPanel, "Bt_Action");
    m_pExitActionText = exit.ByTag<Text>(m_pExitAction, 0);
    if (!exit.Ok()) {
        return FailFrom(exit);
    }
    // The confirm reads this button's own caption, so it must be the one with tag 8100.
    if (m_pExitAction->GetTag() != tags::kExitOrLogoutConfirm) {
        exit.Fail("widget \"#0/Bt_Action\" must carry tag 8100");
        return FailFrom(exit);
    }

    CLayoutBinder list("csd/ListPopup.csb", m_ListPopup.pRoot);
    m_pListPopupContainer = list.ByTag<Node>(m_ListPopup.pPanel, 0);
    if (!list.Ok()) {
        return FailFrom(list);
    }

    CLayoutBinder preview("csd/PreviewData.csb", m_PreviewData.pRoot);
    // The title sits under "Img_Preview", not directly under the panel, so InstallTouchHandlers
    // binds it through this pointer instead of its tag table.
    m_pPreviewTitleText = preview.ByTag<Text>(
        preview.ByName<Node>(m_PreviewData.pPanel, "Img_Preview"), tags::kPreviewTitle);
    if (!preview.Ok()) {
        return FailFrom(preview);
    }

    CLayoutBinder select("csd/SelectPreviewData.csb", m_SelectPreviewData.pRoot);
    m_pSelectPreviewList = select.ByName<ListView>(m_SelectPreviewData.pPanel, "List_Data");
    if (!select.Ok()) {
        return FailFrom(select);
    }
    m_pSelectPreviewList->SetScrollBarEnabled(false);

    CLayoutBinder completed("csd/CallCompleted.csb", m_CallCompleted.pRoot);
    m_pCallCompletedList = completed.ByName<ListView>(m_CallCompleted.pPanel, "lst_Data");
    if (!completed.Ok()) {
        return FailFrom(completed);
    }
    m_pCallCompletedList->SetScrollBarEnabled(false);
    return true;
}

bool kavro_mobile::BindOptions() {
    CLayoutBinder binder("csd/OptionPopup.csb", m_OptionPopup.pRoot);
    Widget* panel = m_OptionPopup.pPanel;
    m_pChkAlarm = binder.ByTag<CheckBox>(binder.ByName<Node>(panel, "Img_Alarm_Bg"), 10200);
    m_pChkUseData = binder.ByTag<CheckBox>(binder.ByName<Node>(panel, "Img_Data_Send"), 10201);
    m_pChkInbound = binder.ByTag<CheckBox>(binder.ByName<Node>(panel, "Img_Record_Bg"), 10202);
    Node* freeDisk = binder.ByName<Node>(panel, "Img_FreeDisk");
    m_pChkAlarmDisk = binder.ByTag<CheckBox>(freeDisk, 10203);
    // The slider gets two listeners: sliderEvent below, and touchEvent through tag 10300 in
    // InstallTouchHandlers.
    m_pFreeDiskSlider = binder.ByTag<Slider>(freeDisk, 10300);
    m_pFreeDiskText = binder.ByTag<Text>(freeDisk, 1);
    Node* device = binder.ByName<Node>(panel, "Img_Device_Info");
    m_vtDeviceInfoText.clear();
    // Tags 10, 11 and 12 become indexes 0, 1 and 2 of m_vtDeviceInfoText.
    for (int tag : {10, 11, 12}) {
        m_vtDeviceInfoText.push_back(binder.ByTag<Text>(device, tag));
    }
    if (!binder.Ok()) {
        return FailFrom(binder);
    }
    m_pFreeDiskSlider->SetEventListener(
        [this](Ref* sender, Slider::EventType type) { sliderEvent(sender, type); });
    return true;
}

bool kavro_mobile::BindCallHistory() {
    CLayoutBinder lobby("csd/LobbyScene.csb", m_Lobby.pRoot);
    Node* history = lobby.ByName<Node>(m_Lobby.pPanel, "CallHistory");
    m_pLobbyScroll =
        lobby.ByName<ScrollView>(lobby.ByName<Node>(history, "Img_Border"), "ScrollView_Result");
    if (!lobby.Ok()) {
        return FailFrom(lobby);
    }
    m_pLobbyScroll->SetEventListener(
        [this](Ref* sender, ScrollView::EventType type) { ScrollEvent(sender, type); });
    m_pLobbyScroll->SetScrollBarEnabled(false);

    // The ListData columns, by tag from 0; the list rows need at least nine of them.
    CLayoutBinder list("csd/ListData.csb", m_ListData.pRoot);
    m_vtColumnX.clear();
    // Relies on BindListData having succeeded; the title node is dereferenced without a test.
    const size_t count = m_pListDataTitleNode->GetChildrenCount();
    // The index in m_vtColumnX equals the title's tag, so collection stops at the first gap
    // instead of skipping it. With tags 0 to 7 and 9, tag 8 is not found, eight positions are
    // kept, and the size check below fails.
    for (size_t i = 0; i < count; ++i) {
        Node* title = m_pListDataTitleNode->GetChildByTag(static_cast<int>(i));
        if (title == nullptr) {
            break;
        }
        m_vtColumnX.push_back(title->GetPositionX());
    }
    if (m_vtColumnX.size() < 9) {
        // This binder makes no look-up; it serves to report the error against ListData.csb.
        list.Fail("\"Panel_Title/Node_Title\" needs column titles with tags 0 to 8, found " +
                  std::to_string(m_vtColumnX.size()));
        return FailFrom(list);
    }
    return true;
}

// Runs after the other binds: it uses m_pSidePanel from BindLobby, the check boxes from
// BindOptions, the preview title from BindPopups and the result fields from BindCallScreen, all
// without null tests.
bool kavro_mobile::InstallTouchHandlers() {
    struct CTouchGroup {
        const char* file;
        Node* root;
        Node* parent;
        std::vector<int> tags;
    };
    CLayoutBinder lobbyNames("csd/LobbyScene.csb", m_Lobby.pRoot);
    Node* buttonPanel = lobbyNames.ByName<Node>(m_Lobby.pPanel, "ButtonPanel");
    CLayoutBinder optionNames("csd/OptionPopup.csb", m_OptionPopup.pRoot);
    Node* freeDisk = optionNames.ByName<Node>(m_OptionPopup.pPanel, "Img_FreeDisk");
    if (!lobbyNames.Ok() || !optionNames.Ok()) {
        // If both layouts fail, only the lobby's error is reported.
        return FailFrom(lobbyNames.Ok() ? optionNames : lobbyNames);
    }
    std::vector<int> side;
    for (int tag = 1105; tag <= 1114; ++tag) {
        side.push_back(tag);
    }
    side.push_back(1124);
    // Each tag is looked up under the parent given in its row, so a widget moved to another frame
    // needs its row changed too: 10203 and 10300 belong to freeDisk, while 10100 and 10101 hang on
    // the option panel itself. Every listed tag must exist, or start-up fails.
    const std::vector<CTouchGroup> groups{
        {"csd/LoginScene.csb", m_Login.pRoot, m_Login.pPanel, {100, 101, 104}},
        {"csd/LobbyScene.csb", m_Lobby.pRoot, m_pSidePanel, side},
        {"csd/LobbyScene.csb", m_Lobby.pRoot, m_Lobby.pRoot, {1120, 1121, 1122}},
        {"csd/LobbyScene.csb", m_Lobby.pRoot, buttonPanel, {1100, 1101, 1102, 1103, 1104, 1123}},
        {"csd/SelectPreviewData.csb",
         m_SelectPreviewData.pRoot,
         m_SelectPreviewData.pPanel,
         {3101}},
        {"csd/ListPopup.csb", m_ListPopup.pRoot, m_ListPopup.pPanel, {2101}},
        {"csd/CallAgain.csb", m_CallAgain.pRoot, m_CallAgain.pPanel, {5101, 5102}},
        {"csd/ExitAndLogoutPopup.csb",
         m_ExitAndLogoutPopup.pRoot,
         m_ExitAndLogoutPopup.pPanel,
         {8100, 8101}},
        {"csd/CallCompleted.csb", m_CallCompleted.pRoot, m_CallCompleted.pPanel, {6101, 6102}},
        {"csd/InformationQuery.csb",
         m_InformationQuery.pRoot,
         m_InformationQuery.pPanel,
         {7101, 7102}},
        {"csd/MessageBox.csb", m_MessageBox.pRoot, m_MessageBox.pPanel, {9100, 9101}},
        {"csd/OptionPopup.csb", m_OptionPopup.pRoot, m_OptionPopup.pPanel, {10100, 10101}},
        {"csd/OptionPopup.csb", m_OptionPopup.pRoot, freeDisk, {10203, 10300}},
        {"csd/InOption.csb",
         m_InOption.pRoot,
         m_InOption.pPanel,
         {12100, 12101, 12102, 12103, 12104}},
        {"csd/EraseRecord.csb", m_EraseRecord.pRoot, m_EraseRecord.pPanel, {11100, 11101}},
    };
    for (const CTouchGroup& group : groups) {
        CLayoutBinder binder(group.file, group.root);
        for (int tag : group.tags) {
            Widget* widget = binder.ByTag<Widget>(group.parent, tag);
            // Checked per widget because BindTouch dereferences it at once. Widgets bound before a
            // failure keep their listeners.
            if (widget == nullptr) {
                return FailFrom(binder);
            }
            BindTouch(widget);
        }
    }
    // The login group above has already found tag 104, so a null result here points to the
    // widget's kind, as the message says.
    m_pOptionButton = dynamic_cast<Button*>(m_Login.pPanel->GetChildByTag(tags::kOpenOptions));
    if (m_pOptionButton == nullptr) {
        return Fail("csd/LoginScene.csb: widget \"#0/#104\" (button) is of another kind");
    }
    // Widgets already bound under their frames: three option check boxes, the preview title,
    // the result fields.
    for (Widget* widget : std::initializer_list<Widget*>{m_pChkAlarm, m_pChkUseData, m_pChkInbound,
                                                         m_pPreviewTitleText}) {
        BindTouch(widget);
    }
    // The vector is filled by BindCallScreen; if that has not run, the loop is empty and no result
    // field reacts to touches, with no error raised.
    for (Text* field : m_vtResultField) {
        BindTouch(field);
    }
    return true;
}
