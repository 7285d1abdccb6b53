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
//   kavro_mobile_status.cpp     the change-driven status refresh and the guarded text models
//   kavro_mobile_touch.cpp      touchEvent, message-box buttons, scroll coupling
//   kavro_mobile_options.cpp    option values, slider, device information, ReturnNative
//   kavro_mobile_side_menu.cpp  side-menu lists: SideAction, EnableWindow, MoveSelectedImage
//   kavro_mobile_list_data.cpp  ListData column layout, rows and SendLobbyControl
//   kavro_mobile_list_rows.cpp  call-history, information-query and title-list rows
//   kavro_mobile_commands.cpp   the commands of the lists, searches and exit/logout
//   kavro_mobile_call_commands.cpp the commands of the call screen: call, SMS, results, checks
//   kavro_mobile_call_screen.cpp the call screen's operations of the call workflows
//   kavro_mobile_selection.cpp  the guarded selection and last-result texts
//   kavro_mobile_operations.cpp the views of the login, logout and list workflows
// The widgets and the screens' state are private (ui/scene_widgets.h). The workflows
// (workflow/, kavro_workflow: login and logout, list queries, conversion of reply rows) see the
// scene only through the views it implements (ui/scene_views.h); the commands reach them through
// the scene hooks (ui/scene_hooks.h), since kavro_ui does not link to the layer above it.
//
// Threads. The UI thread owns every widget handle and every member not marked otherwise; only
// it may call the operations, except CallbackMsg, SetConsultResultList(true) and the model
// accessors, which any thread may call. Workers reach the scene through kavro::ui::MainScene()
// and post widget work to the run-on-UI-thread queue (or park it in a deferred slot in the
// background).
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
#include "ui/list_kind.h"
#include "ui/list_records.h"
#include "ui/message_actions.h"
#include "ui/scene_views.h"
#include "ui/scene_widgets.h"
#include "ui/session_flag.h"

namespace kavro::ui {
class CLayoutBinder;
class CSceneProbe;
}  // namespace kavro::ui

class kavro_mobile : public kavro::engine::Scene,
                     public kavro::engine::EditBoxDelegate,
                     public kavro::ui::CSceneViews,
                     private kavro::ui::CSceneWidgets {
    friend kavro::ui::CSceneWidgets& kavro::ui::SceneWidgets(kavro_mobile& scene);

  public:
    // Named again here: the scene's two bases (the engine's Scene and CSceneWidgets) both name
    // these types, so the scene's own declarations need one name that hides both.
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

    using CScreen = kavro::ui::CSceneWidgets::CScreen;
    using enum kavro::ui::OkAction;
    using enum kavro::ui::ConfirmAction;

    static constexpr float kDesignWidth = 720.0f;
    static constexpr float kDesignHeight = 1280.0f;
    static constexpr float kTouchBlockZ = 10000.0f;
    static constexpr float kLiftedZ = 10001.0f;
    static constexpr float kChoiceHeight = 84.0f;
    static constexpr const char* kFont = "Fonts/System_Medium.ttf";
    static constexpr const char* kRefreshKey = "UpdateUITimer";
    // The refresh again after a look at the record counters found the sweep holding them.
    static constexpr const char* kRefreshRetryKey = "UpdateUITimer.retry";
    static constexpr float kRefreshRetrySeconds = 0.1f;

    // ---- creation and engine callbacks (kavro_mobile_init.cpp) ---------------------------
    // A scene built from the layouts under the current resource root, or, with resourceRoot,
    // under that folder. nullptr when the start-up failed; StartupError() then tells why.
    static kavro_mobile* createScene();
    static kavro_mobile* createScene(const std::string& resourceRoot);
    // Why the last createScene returned nullptr (file and widget); empty after a success.
    static const std::string& StartupError();
    // A grey button for list rows and choices (the rows of the list screens).
    static Button* CreateCustomButton();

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

    // ---- popups (kavro_mobile_popups.cpp) ------------------------------------------------
    void MessageBoxPopup(bool bShow, const std::string& text, bool bTwoButtons) override;
    // Any thread: shows the message of a result code, or the text itself when it is no code,
    // in a one-button box whose OK closes it (completing a logout the message marked).
    void CallbackMsg(const std::string& code) override;
    // bAuto: any thread (models only); otherwise UI thread (opens the popup).
    void SetConsultResultList(bool bAuto) override;

    // ---- screen reset and status (kavro_mobile_screen.cpp, kavro_mobile_status.cpp) ------
    void ClearScreen(bool bAll) override;
    void ClearScreenAuto() override;
    // The refresh every 0.1 seconds; started by the login, stopped by the logout.
    void StartUITimer() override;
    void StopUITimer() override;
    void EnableRecordUI(bool bEnable) override;

    // ---- host answers (kavro_mobile_options.cpp) -----------------------------------------
    // The host's permission outcome (InitNativeApp), on the UI thread.
    void ReturnNative(int type, const std::string& text) override;

    // ---- guarded text models (any thread) ------------------------------------------------
    std::string GetCallInfoText(size_t i) const override;
    void SetCallInfoText(size_t i, const std::string& text) override;
    std::string GetResultValue(size_t i) const override;
    void SetResultValue(size_t i, const std::string& text) override;
    void ShowResultCounts(const std::vector<std::string>& items) override;
    // The consult results of the session (the login completion sets them, UI thread).
    void SetConsultResults(std::vector<std::string> results) override;

    // Any thread: the five result models back to their reset values (the labels follow at the
    // next refresh); the reset of the next customer in a chain that runs on workers.
    void ResetResultModels() override;

    // ---- guarded selection texts (any thread; kavro_mobile_selection.cpp) -----------------
    std::string GetSelectKey() const override;
    void SetSelectKey(const std::string& key) override;
    std::string GetPreviewTitle() const override;
    void SetPreviewTitle(const std::string& title) override;
    std::string GetLastCallResult() const override;
    std::string GetLastConsultResult() const override;
    // The history records and the first row's results, replaced together.
    void SetLobbyResult(LobbyRecords records, const std::string& callResult,
                        const std::string& consultResult) override;
    LobbyRecords GetLobbyResult() const override;
    void SetLastResults(const std::string& callResult, const std::string& consultResult) override;
    std::string GetPreviewKey() const override;

    // ---- the call screen's operations (kavro_mobile_call_screen.cpp) ----------------------
    bool HasCallHistoryRows() const override;
    bool FirstCustomerResults(std::string* callResult, std::string* consultResult) const override;
    int GetSideIndex() const override { return m_nSideIndex; }
    void SetSideIndex(int index) override { m_nSideIndex = index; }
    void CloseSideMenu() override;
    void ShowInformationQueryFor(const std::string& number) override;

    // ---- the marks of the login form, the result panel and the lists (views) -------------
    bool ReloginAsked() const override { return m_bRelogin; }
    void ForgetRelogin() override { m_bRelogin = false; }
    bool LogoutChosen() const override { return m_bLogout; }
    void ChooseLogout() override { m_bLogout = true; }
    std::string RegistrationKind() const override { return m_strRegKind; }
    void SetRegistrationKind(const std::string& kind) override { m_strRegKind = kind; }
    bool NextAfterResult() const override { return m_bNextAfterResult; }
    void SetNextAfterResult(bool bNext) override { m_bNextAfterResult = bNext; }
    int OpenList() const override { return m_nListKind; }
    void SetOpenList(int kind) override { m_nListKind = kind; }
    kavro::ui::CListFilters ListFilters(int kind) const override;
    void ShowMessage(const std::string& text, kavro::ui::CMessageActions actions,
                     bool bTwoButtons) override;
    kavro::ui::LoginFormTexts ReadLoginForm() const override;
    void ForgetPassword() override;
    void FocusLoginField(kavro::ui::LoginField field) override;
    void ShowMainScreen() override;
    // UI thread: the scene back to the login state (kavro_mobile_screen.cpp).
    void SetLogout() override;
    void ShowAgentName(const std::string& name) override;
    void OfferAutoCall(bool bOffer) override;
    void SetNoAnswerLimit(int value, bool bEditable) override;
    void ShowIgnoreCount(int value) override;
    void ShowStatistic(size_t row, const std::string& value) override;
    void SetResultField(size_t i, const std::string& text) override;
    void ShowCustomerList(int kind, std::vector<ListData> records) override;
    void EmptyCallHistory() override;
    void ShowCallHistory(const LobbyRecords& records) override;
    void EmptyInformationRows() override;
    void ShowInformationRows(std::vector<InformationQueryData> records) override;
    void ShowPreviewTitles(std::vector<TitleCountData> titles) override;
    void ShowCompletedTitles(std::vector<TitleCountData> titles) override;

  private:
    friend class kavro::ui::CSceneProbe;  // the tests' look at the screens' own operations

    // ---- the screens' own operations: the commands, the refresh and the drawing use them;
    // the workflows reach the screens through the views above ----------------------------
    // The session is open (the process-wide flag of ui/session_flag.h); set by the login's last
    // step, cleared by SetLogout and the scene's end.
    CWatchedAtomic<bool>& m_bLoggedIn = kavro::ui::SessionOpenFlag();
    // ---- listener targets (kavro_mobile_touch.cpp, kavro_mobile_options.cpp) -------------
    // The one dispatcher of every touchable control, by tag; acts on touch-ended only.
    void touchEvent(Ref* sender, Widget::TouchEventType type);
    // Keeps the column titles over the rows when a list scrolls sideways.
    void ScrollEvent(Ref* sender, ScrollView::EventType type);
    // The free-space slider while it moves.
    void sliderEvent(Ref* sender, Slider::EventType type);
    void SetListPopup(bool bUse, int nWidth);
    void ActionListPopup(Widget* choice);
    // The exit and logout refusals (an upload under way, a call on the phone), shown; true when
    // the application may not end its session now.
    bool RefuseExitNow();
    void SetPopupExitAndLogout(int nExit);
    void OpenOptionPopup();
    void OpenInOptionPopup(bool bOpen);
    void ClearLoginScreen();
    void ClearCallAgainScreen();
    void ClearCallCompletedScreen();
    void UpdateUITimer(float delta);
    void SetRecordUIAction(bool bShow);
    void SetTouchScreen(bool bBlock, Widget* widget);
    // The three labels of "Img_Device_Info": device name, OS version, phone number.
    void FillDeviceInformation();
    std::string GetCountValue(size_t i) const;
    void SetCountValue(size_t i, const std::string& text);
    size_t CountRows() const;
    std::vector<std::string> GetConsultResults() const;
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
    // Whether the Login root shows, for the result-code message table (CallbackMsg resolves its
    // text with it). On the UI thread it is read from the widget; other threads read a mirror
    // that the UI thread refreshes at every status refresh.
    bool IsLoginPanelVisible() const;
    // The session's marks back to "logged out" (SetLogout, and the scene's start).
    void ResetSessionMarks();
    // "%d%%": the free-space slider's label.
    static std::string PercentText(int value);
    std::atomic<bool> m_bLoginPanelVisible{true};  // the mirror of IsLoginPanelVisible
    // The thread that ran init: the UI thread. Written once before any worker starts.
    std::thread::id m_UiThreadId;
    uint64_t m_nSceneGeneration = 0;  // ui/scene_handle.h; UI thread
    // Frames of the call-information boxes (1050 to 1055), bound in step 7 of init.
    std::vector<Node*> m_vtCallInfoFrame;

    // ---- start-up (kavro_mobile_init.cpp, kavro_mobile_bind.cpp) -------------------------
    // The steps of init, in their order; each false when the start-up fails (StartupError).
    bool BecomeTheMainScene();
    bool CreateBackground();
    bool BindScreens();
    bool PrepareForms();
    bool ConnectToTheHost();
    bool StartHousekeeping();
    bool LoadScreen(CScreen& screen, const char* file, int z, bool hide);
    bool LoadAllScreens();
    bool BindListData();
    bool BindInformationQuery();
    bool BindLobby();
    bool BindLobbyIndicators();
    bool BindCallScreen();
    bool BindPopups();
    bool BindOptions();
    struct CEditBoxFrames;
    bool FindEditBoxFrames(CEditBoxFrames& frames);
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
    // Shows the text CallbackMsg resolved in a box whose OK closes it, on the UI thread.
    void ShowCallbackMessage(const std::string& text);
    void OnMessageBoxConfirm();
    void OnMessageBoxCancel();
    void OpenResultFieldPopup(int tag);
    void RefreshLoginMirror();
    // Removes every row of the call history and brings its titles back to x 0.
    void EmptyCallHistoryAndTitles();

    // ---- commands of the calls and results (kavro_mobile_call_commands.cpp) ---------------
    // Runs the command of tag; false when tag is none of them.
    // The commands of the login screen, the call screen's own controls, the popups and the
    // message box (kavro_mobile_touch.cpp); false for a tag that is not theirs.
    bool RunScreenCommand(int tag, Widget* widget);
    bool RunCallCommand(int tag, Widget* widget);
    void PressCallButton();
    void SendSmsToCustomer();
    void QuickResult(bool bNoAnswer);
    void SaveCheckBox(Widget* widget, int tag);

    // ---- commands of the lists (kavro_mobile_commands.cpp) --------------------------------
    // Runs the command of tag; false when tag is none of them.
    bool RunListCommand(int tag, Widget* widget);
    // The log upload button: untouchable until the upload worker has ended.
    void StartLogUpload(Widget* button);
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
    // The remembered key of a side-menu list kind; nullptr for other kinds.
    std::string* RememberedKey(int kind);

  public:
    // ---- version check and update download (kavro_mobile_update.cpp) -------------------
    void BlockInput(bool bBlock) override;
    void SetMessageOkButton(const std::string& label, bool bEnabled) override;
    void ShowDownloadProgress(int percent) override;

  private:
    // ---- options and maintenance commands (kavro_mobile_option_commands.cpp) ------------
    // Runs the option, erase-records or in-option command of tag; false when it is none.
    bool RunOptionCommand(int tag, Widget* widget);
    void CloseOptionPopup();
    void StoreOptionCheckBox(int tag, CheckBox* box);
    void ReleaseFreeSpaceSlider(Slider* slider);
    void EraseRecordsByDate();
    // Confirm action 6: the recordings of m_vtRemoveFile go.
    void DeleteChosenRecordings();
    void DeleteAllLogsCommand();
    void DeleteErrorLogsCommand();
    void CopyLogsCommand();
    void Toast(const std::string& text);
    // The recordings chosen by the last erase-by-date request (UI thread).
    std::vector<std::string> m_vtRemoveFile;
};

// The one main scene, set at the start of its init and cleared when that scene is destroyed.
// Written on the UI thread before any worker starts and cleared only after they ended (end of
// the process, or of a test); read by any thread.
extern kavro_mobile* g_pKavroMobile;
