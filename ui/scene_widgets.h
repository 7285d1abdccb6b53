// The widgets of the main scene and the state of its screens: the handles bound from the
// layouts at start-up, the text models the refresh copies into them, the list records and the
// navigation and forms state. They are private to the scene (kavro_mobile derives privately from
// this); the workflows reach the screens through the views (ui/views/).
//
// SceneWidgets() opens them for the tests of the scene and the workflows, which check what the
// agent sees. Product code outside ui/ never uses it.
//
// Threads: the UI thread owns every member not marked otherwise.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/action_timeline.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/list_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine/widgets/widget.h"
#include "ui/list_records.h"
#include "ui/message_actions.h"

class kavro_mobile;

namespace kavro::ui {

struct CSceneWidgets {
    // ---- the state of the screens that the workflows reach through the views (UI thread) --
    // The logout was chosen (m_bLogout, CLoginView::LogoutChosen); the agent confirmed taking
    // over a session open elsewhere (m_bRelogin).
    // m_bLogout is also set by the result-code message table, wherever a message is looked up.
    std::atomic<bool> m_bLogout{false};
    bool m_bRelogin = false;
    // The open list (ui/list_kind.h; also the request type of its query).
    std::atomic<int> m_nListKind{0};
    // A quick result asks for the next customer after its registration; every touch takes it
    // back (CResultView::NextAfterResult).
    std::atomic<bool> m_bNextAfterResult{false};
    // The registration kind of the next AddCallResult.
    std::string m_strRegKind;
    // The recall search's texts (its number and the four customer texts) and dates, the
    // completed-calls search's dates and the title chosen from its summary.
    std::string m_strCallNumber;
    std::string m_strCustomer1, m_strCustomer2, m_strCustomer3, m_strCustomer4;
    std::string m_strRecallFrom, m_strRecallTo;
    std::string m_strCompletedFrom, m_strCompletedTo;
    std::string m_strCompletedTitle;
    // The recordings listed for erasing.
    std::vector<std::string> m_vtRemoveFile;

    using Node = kavro::engine::Node;
    using Widget = kavro::engine::Widget;
    using Text = kavro::engine::Text;
    using Button = kavro::engine::Button;
    using CheckBox = kavro::engine::CheckBox;
    using Slider = kavro::engine::Slider;
    using EditBox = kavro::engine::EditBox;
    using ImageView = kavro::engine::ImageView;
    using ScrollView = kavro::engine::ScrollView;
    using ListView = kavro::engine::ListView;
    using ProgressBar = kavro::engine::ProgressBar;

    // A layout file on screen: its root (shown and hidden) and its panel, the root's child with
    // tag 0 (where widgets are looked up).
    struct CScreen {
        Node* pRoot = nullptr;
        Widget* pPanel = nullptr;
    };

    // ---- screens (UI thread) -------------------------------------------------------------
    Node* m_pBackground = nullptr;
    CScreen m_Login, m_Lobby, m_NoTouchArea, m_PreviewData, m_ListData, m_SelectPreviewData,
        m_ListPopup, m_CallAgain, m_ExitAndLogoutPopup, m_CallCompleted, m_InformationQuery,
        m_MessageBox, m_Loading, m_OptionPopup, m_InOption, m_EraseRecord;

    // ---- login (UI thread) ---------------------------------------------------------------
    std::vector<EditBox*> m_vtLoginEdit;    // tags 50 to 53
    std::vector<std::string> m_vtLoginKey;  // their settings keys; the password's is empty
    Text* m_pTxtVersion = nullptr;
    Button* m_pOptionButton = nullptr;  // 104

    // ---- call screen -------------------------------------------------------------------
    std::vector<EditBox*> m_vtCallInfoEdit;  // UI thread; tags 1050 to 1055
    std::vector<Text*> m_vtResultField;      // UI thread; the five "Txt_Data" labels
    std::vector<Text*> m_vtCountText;        // UI thread; one per row of "CallResultPanel"
    // The text models: written by typing, lists, workflows and resets, copied into the widgets
    // by the refresh. Guarded by m_ModelMutex (use the accessors from other threads); their
    // sizes are fixed by init.
    mutable std::mutex m_ModelMutex;
    std::vector<std::string> m_vtCallInfoText;   // 6: number, customer fields 1-4, memo
    std::vector<std::string> m_vtResultValue;    // 5: result, consult, date, hour, minute
    std::vector<std::string> m_vtCountValue;     // one per count row
    std::vector<std::string> m_vtConsultResult;  // "code.caption"; guarded by m_ModelMutex
    Node* m_pResultImage = nullptr;              // UI thread; "CallResultPanel" row 0, child 2
    Text* m_pCallButtonText = nullptr;           // UI thread
    CheckBox* m_pChkTwoNumber = nullptr;         // 1123

    // ---- status strip (UI thread) --------------------------------------------------------
    Text* m_pTxtAgent = nullptr;
    Text* m_pTxtState = nullptr;
    ImageView* m_pImgState = nullptr;
    ImageView* m_pImgRecord = nullptr;
    Text* m_pTxtRecordTitle = nullptr;
    Text* m_pTxtRecord = nullptr;

    // ---- lists and navigation (UI thread) ------------------------------------------------
    ScrollView* m_pLobbyScroll = nullptr;
    ScrollView* m_pListDataScroll = nullptr;
    ScrollView* m_pInfoQueryScroll = nullptr;
    ListView* m_pSelectPreviewList = nullptr;
    ListView* m_pCallCompletedList = nullptr;
    Node* m_pLobbyTitleNode = nullptr;
    Node* m_pListDataTitleNode = nullptr;
    Node* m_pInfoQueryTitleNode = nullptr;
    std::vector<float> m_vtColumnX;
    Node* m_pSideItem = nullptr;
    int m_nSideIndex = 0;
    Node* m_pSidePanel = nullptr;
    ImageView* m_pImgSelected = nullptr;
    CheckBox* m_pChkAutoCall = nullptr;  // 1124
    Text* m_pTxtAutoCall = nullptr;
    Text* m_pPreviewTitleText = nullptr;  // 3150

    // ---- forms (UI thread) ---------------------------------------------------------------
    std::vector<EditBox*> m_vtCallAgainEdit;      // 5050 to 5056
    std::vector<EditBox*> m_vtCompletedDateEdit;  // 6050, 6051
    std::vector<EditBox*> m_vtEraseDateEdit;      // 11050, 11051
    EditBox* m_pInfoQueryEdit = nullptr;          // 7050
    EditBox* m_pServerIPEdit = nullptr;           // 10050
    EditBox* m_pNoAnswerEdit = nullptr;           // 12050
    EditBox* m_pIgnoreCountEdit = nullptr;        // 12051

    // ---- list popup (UI thread) ----------------------------------------------------------
    std::vector<std::string> m_vtListPopupItem;
    int32_t m_nListPopupTarget = -1;
    Node* m_pListPopupContainer = nullptr;  // ListPopup panel child 0

    // ---- message box and exit/logout popup (UI thread) -----------------------------------
    int32_t m_nConfirmAction = CONFIRM_NONE;  // ConfirmAction
    int32_t m_nOkAction = OK_QUIT;            // OkAction
    Text* m_pMsgText = nullptr;               // 1
    Button* m_pMsgConfirm = nullptr;          // 9100
    Button* m_pMsgCancel = nullptr;           // 9101
    Text* m_pMsgConfirmText = nullptr;        // 9100 / 0
    ProgressBar* m_pMsgProgress = nullptr;    // 2
    Text* m_pMsgProgressText = nullptr;       // 3
    Text* m_pExitTitle = nullptr;             // "Txt_Title"
    Button* m_pExitAction = nullptr;          // "Bt_Action", 8100
    Text* m_pExitActionText = nullptr;        // "Bt_Action" / 0

    // ---- options (UI thread) -------------------------------------------------------------
    CheckBox* m_pChkAlarm = nullptr;        // 10200
    CheckBox* m_pChkUseData = nullptr;      // 10201
    CheckBox* m_pChkInbound = nullptr;      // 10202
    CheckBox* m_pChkAlarmDisk = nullptr;    // 10203
    Slider* m_pFreeDiskSlider = nullptr;    // 10300
    Text* m_pFreeDiskText = nullptr;        // "Img_FreeDisk" / 1
    std::vector<Text*> m_vtDeviceInfoText;  // "Img_Device_Info" / 10, 11, 12

    // ---- touch block (UI thread) ---------------------------------------------------------
    Widget* m_pTouchWidget = nullptr;
    int32_t m_nTouchZOrder = -1;

    // ---- selection and loading ---------------------------------------------------------
    // The current customer's key and the chosen preview title: written on the UI thread and,
    // in the next-customer chain, by list workers; guarded by m_ListMutex (use the accessors in
    // kavro_mobile_selection.cpp; init writes them before any worker exists).
    std::string m_strSelectKey;
    std::string m_strPreviewTitle;
    kavro::engine::ActionTimeline* m_pLoadingAction = nullptr;  // UI thread; retained, never played

    // ---- list records and navigation state (UI thread unless marked) --------------------
    std::vector<std::shared_ptr<ListData>> m_vtListData;               // rows of ListData
    std::vector<std::shared_ptr<InformationQueryData>> m_vtInfoQuery;  // InformationQuery rows
    std::vector<std::unique_ptr<TitleCountData>> m_vtTitleCount;       // titles waiting to be drawn
    // The history records and the last results of the current customer: written by the history
    // worker (and the completed-list conversion), read by the call workflows; guarded by
    // m_ListMutex (accessors in kavro_mobile_selection.cpp).
    mutable std::mutex m_ListMutex;
    LobbyRecords m_vtLobbyResult;
    std::string m_strLastCallResult;
    std::string m_strLastConsultResult;
    // Key of the row last sent to the call screen from each side-menu list; marks that row
    // when the list is drawn again. Written on the UI thread under m_ListMutex (the preview
    // key is read by the make-call worker).
    std::string m_strPreviewKey, m_strLastKey4, m_strLastKey5, m_strLastKey6, m_strLastKey8;
    bool m_bPreviewLoaded = false;  // a preview list's rows are on ListData
};

// The widgets of scene, for tests.
CSceneWidgets& SceneWidgets(kavro_mobile& scene);

}  // namespace kavro::ui
