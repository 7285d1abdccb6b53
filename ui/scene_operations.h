// The main scene as the workflows see it: what the agent must see, said as operations, and the
// session state. The workflows (workflow/) and their tests use only this; which widget shows
// what stays inside ui/.
//
// Names the console's own documents give (ClearScreen, SetLogout, CallbackMsg, MessageBoxPopup,
// StartUITimer, EnableRecordUI, ReturnNative ...) are kept; the others say what the agent sees.
//
// Threads: UI thread unless an operation says otherwise. Operations marked "any thread" touch
// only the guarded text models (the labels follow at the next refresh) or post their work.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ui/list_records.h"
#include "ui/message_actions.h"
#include "ui/session_state.h"

namespace kavro::ui {

// The boxes of the login form, in their order on the screen.
enum class LoginField : size_t { kUserId = 0, kServiceId = 1, kAgentName = 2, kPassword = 3 };
using LoginFormTexts = std::array<std::string, 4>;  // in LoginField order

class CSceneOperations {
  public:
    virtual CSessionState& Session() = 0;

    // ---- message box --------------------------------------------------------------------
    // Shows (or hides) the box with text, with one button or with OK and Cancel.
    virtual void MessageBoxPopup(bool bShow, const std::string& text, bool bTwoButtons) = 0;
    // Shows text in the box and sets what its OK does: the one way to show a message with
    // actions.
    virtual void ShowMessage(const std::string& text, CMessageActions actions,
                             bool bTwoButtons = false) = 0;
    // Any thread: the message of a result code (or the text itself when it is no code), looked
    // up now with the screens as they are now, in a one-button box whose OK closes it. Posted to
    // the UI thread, or parked while the application is in the background.
    virtual void CallbackMsg(const std::string& code) = 0;

    // ---- login form and the main screen -------------------------------------------------
    virtual LoginFormTexts ReadLoginForm() const = 0;
    // The password box empties: nothing keeps the password once the server accepted it.
    virtual void ForgetPassword() = 0;
    // Puts the keyboard on a box of the login form.
    virtual void FocusLoginField(LoginField field) = 0;
    // Every screen of a session back to empty (bAll: the call screen's customer too).
    virtual void ClearScreen(bool bAll) = 0;
    // The login panel goes, the main screen shows.
    virtual void ShowMainScreen() = 0;
    // The scene back to the login state, the form refilled from the stored identity.
    virtual void SetLogout() = 0;
    virtual void ShowAgentName(const std::string& name) = 0;
    // Automatic calling offered (its check box and label show) or not.
    virtual void OfferAutoCall(bool bOffer) = 0;
    // The no-answer limit of the in-option popup, and whether the agent may change it.
    virtual void SetNoAnswerLimit(int value, bool bEditable) = 0;
    virtual void ShowIgnoreCount(int value) = 0;
    // The record indicators of the status strip shown or hidden.
    virtual void EnableRecordUI(bool bEnable) = 0;
    // The host's permission outcome; type 99 tells that the recording folder is missing.
    virtual void ReturnNative(int type, const std::string& text) = 0;
    // The 0.1-second refresh of the status display.
    virtual void StartUITimer() = 0;
    virtual void StopUITimer() = 0;

    // ---- call screen and statistics -----------------------------------------------------
    // Statistics row (1 and up; row 0 is the poll's result count) shows value, when it has such
    // a row and the value differs.
    virtual void ShowStatistic(size_t row, const std::string& value) = 0;
    // Result field i (result, consult, date, hour, minute) shows text, model and label.
    virtual void SetResultField(size_t i, const std::string& text) = 0;
    // Any thread: the five result models back to their reset values.
    virtual void ResetResultModels() = 0;
    virtual void SetConsultResults(std::vector<std::string> results) = 0;
    // bAuto (any thread): the consult model takes the first consult that fits the result;
    // otherwise (UI thread) the agent chooses from a popup.
    virtual void SetConsultResultList(bool bAuto) = 0;
    // Any thread: the customer panel's text i (number, customer fields 1 to 4, memo).
    virtual void SetCallInfoText(size_t i, const std::string& text) = 0;

    // Any thread: the texts of the customer panel and of the result fields as they are now.
    virtual std::string GetCallInfoText(size_t i) const = 0;
    virtual std::string GetResultValue(size_t i) const = 0;
    // Any thread: result field i's model (the label follows at the next refresh).
    virtual void SetResultValue(size_t i, const std::string& text) = 0;
    // Any thread: the result counts of a "1014" or "1015" reply: item i shows in count row
    // i + 1 when it holds a digit and differs; items without a row are ignored.
    virtual void ShowResultCounts(const std::vector<std::string>& items) = 0;
    // The result fields back to their reset values, the customer kept (automatic work's next
    // customer).
    virtual void ClearScreenAuto() = 0;
    // Whether the call history of the customer on screen shows any row.
    virtual bool HasCallHistoryRows() const = 0;
    // The call and consult result texts of the first row of the customer list; false when the
    // list has no row.
    virtual bool FirstCustomerResults(std::string* callResult,
                                      std::string* consultResult) const = 0;
    // The side tab the registration counts as coming from (0 preview ... 4 completed calls).
    virtual int GetSideIndex() const = 0;
    virtual void SetSideIndex(int index) = 0;
    // The side menu's list closes: its marker hides, the lobby content shows, the list window
    // goes and no side button stays chosen.
    virtual void CloseSideMenu() = 0;
    // The information query window opens over the lobby with number in the customer panel and
    // in its own number box (the query itself is the workflow's).
    virtual void ShowInformationQueryFor(const std::string& number) = 0;

    // ---- the current customer (any thread) ----------------------------------------------
    virtual std::string GetSelectKey() const = 0;
    virtual void SetSelectKey(const std::string& key) = 0;
    virtual std::string GetPreviewTitle() const = 0;
    virtual void SetPreviewTitle(const std::string& title) = 0;
    // The history records and the first row's results, replaced together.
    virtual void SetLobbyResult(LobbyRecords records, const std::string& callResult,
                                const std::string& consultResult) = 0;
    virtual void SetLastResults(const std::string& callResult,
                                const std::string& consultResult) = 0;
    virtual LobbyRecords GetLobbyResult() const = 0;
    virtual std::string GetLastCallResult() const = 0;
    virtual std::string GetLastConsultResult() const = 0;
    // The key of the customer last taken from the preview list onto the call screen; empty
    // when none was.
    virtual std::string GetPreviewKey() const = 0;

    // ---- lists --------------------------------------------------------------------------
    // The customer list of kind shows records, replacing its rows; the title chooser or search
    // form that asked for them closes, and a loaded preview list is forgotten when another
    // list replaces it.
    virtual void ShowCustomerList(int kind, std::vector<ListData> records) = 0;
    // The call history list empties: every row goes, its inner area back to the view's height.
    virtual void EmptyCallHistory() = 0;
    virtual void ShowCallHistory(const LobbyRecords& records) = 0;
    virtual void EmptyInformationRows() = 0;
    virtual void ShowInformationRows(std::vector<InformationQueryData> records) = 0;
    // The preview title chooser opens with titles added to its list.
    virtual void ShowPreviewTitles(std::vector<TitleCountData> titles) = 0;
    // The completed-calls title list shows titles.
    virtual void ShowCompletedTitles(std::vector<TitleCountData> titles) = 0;

    // ---- version check and update download ----------------------------------------------
    // Every touch is swallowed while bBlock (the screens keep drawing).
    virtual void BlockInput(bool bBlock) = 0;
    // The message box's OK button: its label, and whether it takes touches.
    virtual void SetMessageOkButton(const std::string& label, bool bEnabled) = 0;
    // The message box's progress bar and its "%d%%" label show percent.
    virtual void ShowDownloadProgress(int percent) = 0;

    // ---- result-count poll --------------------------------------------------------------
    // Any thread: the result count the lobby shows in its first count row (the poll compares
    // the server's count with it).
    virtual std::string ResultCountValue() const = 0;

  protected:
    ~CSceneOperations() = default;
};

// The main scene while one exists, else nullptr; read by any thread (see g_pKavroMobile).
CSceneOperations* MainScene();

}  // namespace kavro::ui
