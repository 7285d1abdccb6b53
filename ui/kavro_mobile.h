// The main scene of the console: every screen, widget handle and text model of the agent's
// console, and the operations that show popups, reset screens, refresh the status display and
// dispatch every touch.
//
// Screens are layout files loaded once in init; moving between screens only shows and hides
// their roots. Widgets are reached by the handles bound in init (names and tags are the
// contract of the layout files). The operations are split over several files by concern:
//   kavro_mobile_init.cpp       creation, start-up steps, lifecycle callbacks
//   kavro_mobile_bind.cpp       binding of the screens' widgets
//   kavro_mobile_edit_boxes.cpp the edit boxes made by code
//   kavro_mobile_popups.cpp     message box, CallbackMsg, list popup, exit/logout, openers
//   kavro_mobile_screen.cpp     screen resets, form dates, record counter, touch block
//   kavro_mobile_status.cpp     the periodic refresh and the guarded text models
//   kavro_mobile_touch.cpp      touchEvent, message-box buttons, scroll coupling
//   kavro_mobile_options.cpp    option values, slider, device information, ReturnNative
//   kavro_mobile_side_menu.cpp  side-menu lists: SideAction, EnableWindow, MoveSelectedImage
//   kavro_mobile_list_data.cpp  ListData column layout, rows and SendLobbyControl
//   kavro_mobile_list_rows.cpp  call-history, information-query and title-list rows
//   kavro_mobile_commands.cpp   the commands of the lists, searches and exit/logout
//   kavro_mobile_selection.cpp  the guarded selection and last-result texts
// and, in workflow/ (kavro_workflow), the login and logout session, the list queries and the
// conversion of reply rows. The commands reach the workflow through the scene hooks
// (ui/scene_hooks.h), since kavro_ui does not link to the layer above it.
//
// Threads. The UI thread owns every widget handle and every member not marked otherwise; only
// it may call the operations, except CallbackMsg, SetConsultResultList(true) and the model
// accessors, which any thread may call. Workers reach the scene through g_pKavroMobile and post
// widget work to the run-on-UI-thread queue (or park it in a deferred slot in the background).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/action_timeline.h"
#include "engine/scene.h"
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
#include "foundation/my_time.h"
#include "protocol/request_process.h"
#include "ui/list_records.h"

namespace kavro::ui {
class CLayoutBinder;
}

class kavro_mobile : public kavro::engine::Scene, public kavro::engine::EditBoxDelegate {
  public:
    using Node = kavro::engine::Node;
    using Ref = kavro::engine::Ref;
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

    // Message-box actions (m_nOkAction with one button, m_nConfirmAction with two).
    enum : int {
        OK_QUIT = 0,
        OK_DOWNLOAD = 2,
        OK_CLOSE = 3,
        OK_CLOSE_RESTORE = 4,
    };
    enum : int {
        CONFIRM_NONE = 0,
        CONFIRM_RELOGIN = 1,
        CONFIRM_NEW_CUSTOMER = 4,
        CONFIRM_CHANGE_COMPLETED = 5,
        CONFIRM_DELETE_RECORDS = 6,
    };

    static constexpr float kDesignWidth = 720.0f;
    static constexpr float kDesignHeight = 1280.0f;
    static constexpr float kTouchBlockZ = 10000.0f;
    static constexpr float kLiftedZ = 10001.0f;
    static constexpr float kChoiceHeight = 84.0f;
    static constexpr const char* kFont = "Fonts/System_Medium.ttf";
    static constexpr const char* kRefreshKey = "UpdateUITimer";

    // ---- creation and engine callbacks (kavro_mobile_init.cpp) ---------------------------
    // A scene built from the layouts under the current resource root, or, with resourceRoot,
    // under that folder. nullptr when the start-up failed; StartupError() then tells why.
    static kavro_mobile* createScene();
    static kavro_mobile* createScene(const std::string& resourceRoot);
    // Why the last createScene returned nullptr (file and widget); empty after a success.
    static const std::string& StartupError();

    kavro_mobile() = default;
    ~kavro_mobile() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool init() override;

    // ---- edit-box delegate (kavro_mobile_status.cpp) -------------------------------------
    void editBoxEditingDidBegin(EditBox* editBox) override;
    void editBoxEditingDidEndWithAction(EditBox* editBox, EditBox::EndAction action) override;
    void editBoxTextChanged(EditBox* editBox, const std::string& text) override;
    void editBoxReturn(EditBox* editBox) override;

    // ---- listener targets (kavro_mobile_touch.cpp, kavro_mobile_options.cpp) -------------
    // The one dispatcher of every touchable control, by tag; acts on touch-ended only.
    void touchEvent(Ref* sender, Widget::TouchEventType type);
    // Keeps the column titles over the rows when a list scrolls sideways.
    void ScrollEvent(Ref* sender, ScrollView::EventType type);
    // The free-space slider while it moves.
    void sliderEvent(Ref* sender, Slider::EventType type);

    // ---- popups (kavro_mobile_popups.cpp) ------------------------------------------------
    void MessageBoxPopup(bool bShow, const std::string& text, bool bTwoButtons);
    // Any thread: shows the message of a result code, or the text itself when it is no code,
    // in a one-button box whose OK closes it (completing a logout the message marked).
    void CallbackMsg(const std::string& code);
    void SetListPopup(bool bUse, int nWidth);
    void ActionListPopup(Widget* choice);
    // bAuto: any thread (models only); otherwise UI thread (opens the popup).
    void SetConsultResultList(bool bAuto);
    void SetPopupExitAndLogout(int nExit);
    void OpenOptionPopup();
    void OpenInOptionPopup(bool bOpen);
    // A grey button for list rows and choices.
    static Button* CreateCustomButton();

    // ---- screen reset and status (kavro_mobile_screen.cpp, kavro_mobile_status.cpp) ------
    void ClearScreen(bool bAll);
    void ClearScreenAuto();
    void ClearLoginScreen();
    void ClearCallAgainScreen();
    void ClearCallCompletedScreen();
    void UpdateUITimer(float delta);
    // The refresh every 0.1 seconds; started by the login, stopped by the logout.
    void StartUITimer();
    void StopUITimer();
    void EnableRecordUI(bool bEnable);
    void SetRecordUIAction(bool bShow);
    void SetTouchScreen(bool bBlock, Widget* widget);

    // ---- host answers (kavro_mobile_options.cpp) -----------------------------------------
    // The host's permission outcome (InitNativeApp), on the UI thread.
    void ReturnNative(int type, const std::string& text);
    // The three labels of "Img_Device_Info": device name, OS version, phone number.
    void FillDeviceInformation();

    // ---- guarded text models (any thread) ------------------------------------------------
    std::string GetCallInfoText(size_t i) const;
    void SetCallInfoText(size_t i, const std::string& text);
    std::string GetResultValue(size_t i) const;
    void SetResultValue(size_t i, const std::string& text);
    std::string GetCountValue(size_t i) const;
    void SetCountValue(size_t i, const std::string& text);
    size_t CountRows() const;
    // The consult results of the session (the login completion sets them, UI thread).
    void SetConsultResults(std::vector<std::string> results);
    std::vector<std::string> GetConsultResults() const;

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
    int32_t m_nConfirmAction = CONFIRM_NONE;
    int32_t m_nOkAction = OK_QUIT;
    Text* m_pMsgText = nullptr;             // 1
    Button* m_pMsgConfirm = nullptr;        // 9100
    Button* m_pMsgCancel = nullptr;         // 9101
    Text* m_pMsgConfirmText = nullptr;      // 9100 / 0
    ProgressBar* m_pMsgProgress = nullptr;  // 2
    Text* m_pMsgProgressText = nullptr;     // 3
    Text* m_pExitTitle = nullptr;           // "Txt_Title"
    Button* m_pExitAction = nullptr;        // "Bt_Action", 8100
    Text* m_pExitActionText = nullptr;      // "Bt_Action" / 0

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

    // ---- workflow state (UI thread unless marked) ----------------------------------------
    CRequestProcess work;  // the work request; a worker holds work.m_UseMutex across filling,
                           // Query and reading the reply
    CMyTime m_tmLastCall;
    std::atomic<bool> m_bLogout{false};  // also set by the result-code message table
    bool m_bRelogin = false;
    std::atomic<bool> m_bLoggedIn{false};         // read by the result-count poll thread
    std::atomic<bool> m_bNextAfterResult{false};  // cleared by list workers
    std::atomic<bool> m_bLoginRunning{false};  // UI thread: SetLogin sets it, the login completion
                                               // clears it
    // Filters of the recall search and the copies made when a result is registered. UI thread:
    // QueryData copies them on its caller's thread, and lists 6 and 8 are queried from there.
    std::string m_strCallNumber;
    std::string m_strCustomer1, m_strCustomer2, m_strCustomer3, m_strCustomer4;
    std::vector<std::string> m_vtRemoveFile;

    // ---- list records and navigation state (UI thread unless marked) --------------------
    // Current list kind (0 none, 3 preview, 4 reservation, 5 prospects, 6 recall, 8 completed,
    // 9 call history); also the request type of the list query. Atomic: the next-customer
    // chain sets it on a worker.
    std::atomic<int> m_nListKind{0};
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
    std::string m_strCallID;  // the current call identifier; guarded by m_ListMutex
    // Key of the row last sent to the call screen from each side-menu list; marks that row
    // when the list is drawn again.
    std::string m_strPreviewKey, m_strLastKey4, m_strLastKey5, m_strLastKey6, m_strLastKey8;
    bool m_bPreviewLoaded = false;  // a preview list's rows are on ListData
    // Search texts (digits) of the recall and completed-call forms, and the completed-calls
    // title chosen from the summary; copied by QueryData on its caller's thread (UI).
    std::string m_strRecallFrom, m_strRecallTo;
    std::string m_strCompletedFrom, m_strCompletedTo;
    std::string m_strCompletedTitle;

    // ---- list screens (kavro_mobile_side_menu.cpp, _list_data.cpp, _list_rows.cpp) -------
    void SideAction(Node* item);
    void EnableWindow(bool bEnable);
    void MoveSelectedImage(Node* item);
    void SetListDataHeader();
    void AddListData();
    // Draws the call history records it is given (they travel with the drawing step).
    void AddLobbyResultList(const LobbyRecords& records);
    void AddInformationQueryList();
    void AddPreviewList();
    void AddCallCompletedList();
    void SendLobbyControl(Widget* row);
    void InformationQueryRemoveAllChildren();
    // Empties the call history list, as InformationQueryRemoveAllChildren its list.
    void LobbyScrollRemoveAllChildren();
    void OpenInformationQueryWindow(bool bOpen);
    // Any thread: the five result models back to their reset values (the labels follow at the
    // next refresh); the reset of the next customer in a chain that runs on workers.
    void ResetResultModels();

    // ---- guarded selection texts (any thread; kavro_mobile_selection.cpp) -----------------
    std::string GetSelectKey() const;
    void SetSelectKey(const std::string& key);
    std::string GetPreviewTitle() const;
    void SetPreviewTitle(const std::string& title);
    std::string GetLastCallResult() const;
    std::string GetLastConsultResult() const;
    // The history records and the first row's results, replaced together.
    void SetLobbyResult(LobbyRecords records, const std::string& callResult,
                        const std::string& consultResult);
    LobbyRecords GetLobbyResult() const;
    void SetLastResults(const std::string& callResult, const std::string& consultResult);
    std::string GetCallID() const;
    void SetCallID(const std::string& callId);

    // ---- workflow operations (defined in workflow/, kavro_workflow) -----------------------
    // UI thread unless marked. The commands of this library call them through the scene hooks.
    void SetLogin();
    void SetLogout();
    // The logout request on its worker (exit/logout confirmation).
    void StartLogout();
    // UI thread, or a registration worker for the next customer (list 3, direction "one").
    void QueryData(const std::string& title, const std::string& key, const std::string& direction);
    void QueryPreviewDataTitle();
    // Any thread.
    void QueryCallHistory(const std::string& key);
    void QueryInformationQuery(const std::string& number);
    // The completed-calls titles of a date range (the completed-calls search).
    void QueryCallCompletedTitle(const std::string& from, const std::string& to);
    void SampleAddListData(const std::vector<std::vector<std::string>>& rows);
    // The history worker's thread: converts, then draws on the UI thread.
    void SampleAddLobbyListData(const std::vector<std::vector<std::string>>& rows);
    void SampleAddInformationQuery(const std::vector<std::vector<std::string>>& rows);

    // Whether the Login root shows, for the result-code message table. On the UI thread it is
    // read from the widget; other threads read a mirror that the UI thread refreshes at every
    // status refresh and before every message it shows.
    bool IsLoginPanelVisible() const;
    std::atomic<bool> m_bLoginPanelVisible{true};

  private:
    // The thread that ran init: the UI thread. Written once before any worker starts.
    std::thread::id m_UiThreadId;
    // Frames of the call-information boxes (1050 to 1055), bound in step 7 of init.
    std::vector<Node*> m_vtCallInfoFrame;

    // ---- start-up (kavro_mobile_init.cpp, kavro_mobile_bind.cpp) -------------------------
    bool LoadScreen(CScreen& screen, const char* file, int z, bool hide);
    bool LoadAllScreens();
    bool BindListData();
    bool BindInformationQuery();
    bool BindLobby();
    bool BindLobbyIndicators();
    bool BindCallScreen();
    bool BindPopups();
    bool BindOptions();
    bool CreateEditBoxes();
    bool InstallTouchHandlers();
    bool BindCallHistory();
    void LoadOptionValues();
    void ResetState();
    bool Fail(const std::string& message);
    bool FailFrom(const kavro::ui::CLayoutBinder& binder);
    // Touch handler of a widget found for the dispatcher.
    void BindTouch(Widget* widget);

    // ---- helpers (UI thread) -------------------------------------------------------------
    static void SetVisibleIfDiffers(Node* node, bool visible);
    static void SetTextIfDiffers(Text* label, const std::string& text);
    static void SetTextIfDiffers(EditBox* box, const std::string& text);
    // The reset values of the result fields (models, and labels unless in the background).
    void ResetResultFields();
    // Shows a message box whose OK closes it, as CallbackMsg does, on the UI thread.
    void ShowCallbackMessage(const std::string& code);
    void OnMessageBoxConfirm();
    void OnMessageBoxCancel();
    void OpenResultFieldPopup(int tag);
    void RefreshLoginMirror();
    // Removes every row of the call history and brings its titles back to x 0.
    void EmptyCallHistory();

    // ---- commands of the lists (kavro_mobile_commands.cpp) --------------------------------
    // Runs the command of tag; false when tag is none of them.
    bool RunListCommand(int tag, Widget* widget);
    void OpenInformationQueryFromCallScreen();
    void RefreshList();
    void TurnPage(bool bNext);
    void ChooseHistoryRow(Widget* row);
    void ChoosePreviewTitle(Widget* row);
    void ChooseListRow(Widget* row);
    void SearchRecall();
    void CloseRecallSearch();
    void ChooseCompletedTitle(Widget* row);
    void SearchCompletedTitles();
    void CloseCompletedSearch();
    void ChooseInformationRow(Widget* row);
    void SearchInformation();
    void CloseInformationQuery();
    void ConfirmExitOrLogout();
    // A one-button box with the given OK action.
    void ShowNotice(const std::string& text, int32_t okAction);
    // The remembered key of a side-menu list kind; nullptr for other kinds.
    std::string* RememberedKey(int kind);
};

// The one main scene, set at the start of its init and cleared when that scene is destroyed.
// Written on the UI thread before any worker starts and cleared only after they ended (end of
// the process, or of a test); read by any thread.
extern kavro_mobile* g_pKavroMobile;
