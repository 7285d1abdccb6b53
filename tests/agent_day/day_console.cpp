/*
 * Plays one scripted working day of an agent against the console, which runs in the same process
 * as the script. A day goes through Start, then one Play per event, then Finish: Start brings up
 * the simulated server, the version list and the application, Play turns an event into touches,
 * text or commands, and Finish winds everything down and returns the record. The application's
 * frames advance only while Pump or a look at the screen steps the Director, so nothing on screen
 * changes between those steps except through a touch or a direct call. Along the way, notes of
 * what the agent did and live findings from quiet moments pile up in members. Finish joins them
 * with the server's and the phone host's journals.
 */
#include "tests/agent_day/day_console.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/app_lifecycle.h"
#include "app/features.h"
#include "desktop/scenario/widget_query.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/settings_store.h"
#include "engine/touch_dispatcher.h"
#include "engine/ui_thread_queue.h"
#include "foundation/session_reset.h"
#include "foundation/settings_keys.h"
#include "foundation/time_limits.h"
#include "foundation/update_endpoints.h"
#include "tests/agent_day/console_work.h"
#include "tests/agent_day/day_host.h"
#include "tests/agent_day/day_journals.h"
#include "tests/sim/sim_process.h"
#include "tools/kavro-update-server/update_server.h"
#include "ui/deferred_actions.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_widgets.h"
#include "workflow/workflow_seams.h"

namespace kavro::agentday {

namespace {

using engine::Director;
using engine::Node;
using engine::Widget;

constexpr int kTouchId = 7;
constexpr int kNoAnswerGraceMs = 1000;  // the no-answer hang-up: limit 0 s plus this
constexpr int kAutoCallPauseMs = 300;   // automatic calling: history shown, next call
constexpr int kReceiveLimitMs = 1200;   // a silent server costs this per request
constexpr int kSettleLimitMs = 10000;   // a settle event
constexpr int kQuietFrames = 8;         // frames in a row without anything going on
// These labels are compared whole with the text on screen, line break included, so a changed
// caption in the console has to be changed here too.
constexpr const char* kCallLabelDial = "전화\n걸기";
constexpr const char* kCallLabelHangUp = "끊기";
constexpr const char* kWaiting = "대기중";
constexpr const char* kVersions = "3.1.0, 3.1.1";  // the host's version is 3.1.0

// The demo agent of the workflow data.
constexpr const char* kLoginTexts[4] = {"agent01", "svc01", "김상담", "demo0101"};

// Null when no scene runs or the running one is of another type; callers test for it, because the
// console can end the program during a frame.
kavro_mobile* RunningConsole() {
    return dynamic_cast<kavro_mobile*>(Director::Instance().GetRunningScene());
}

// Null counts as not shown, so View can ask about widgets the scene does not hold at the moment.
bool Shown(const Node* node) {
    return node != nullptr && node->IsVisibleInTree();
}

std::string TextOf(const engine::Text* text) {
    return text != nullptr ? text->GetText() : std::string();
}

// The first widget with tag below root that is shown and has a point a finger can reach.
Widget* FindShown(Node* root, int tag) {
    if (root == nullptr) {
        return nullptr;
    }
    // The search is depth first, and a child is tried before its own descendants. A child that has
    // the tag but is hidden or out of reach does not end the search: its subtree and its later
    // siblings are still looked at.
    for (Node* child : root->GetChildren()) {
        if (child->GetTag() == tag && Shown(child) && kavro::desk::TouchPoint(child)) {
            if (auto* widget = dynamic_cast<Widget*>(child)) {
                return widget;
            }
        }
        if (Widget* found = FindShown(child, tag)) {
            return found;
        }
    }
    return nullptr;
}

// What keeps a finger at point from target: the first widget above it that takes the touch
// for itself ("" when the finger reaches target).
std::string CoveredBy(Node* scene, Widget* target, const engine::Vec2& point) {
    for (Widget* candidate : engine::TouchDispatcher::CollectCandidates(scene, point)) {
        if (candidate == target) {
            return {};
        }
        if (candidate->IsSwallowTouches()) {
            return kavro::desk::Describe(candidate);
        }
    }
    // Also reached when the target is not among the candidates and nothing swallows the touch.
    // That counts as uncovered, which is why Tap tests separately whether the target takes
    // touches.
    return {};
}

// The agent looks before it touches: a few frames, so the screen refresh (every 0.1 s of the
// frame loop's time) has shown what the console holds now.
void LookAtTheScreen() {
    // Seven steps of 1/60 s make about 0.117 s of frame time, just past the 0.1 s refresh. Six
    // would come to 0.1 s with nothing to spare for rounding.
    for (int i = 0; i < 7; ++i) {
        Director::Instance().Step(1.0f / 60.0f);
    }
}

// The row widget (itself or the first descendant) with the list's tag.
Widget* RowTarget(Node* row, int tag) {
    // The result is null when no such node exists or the node is not a Widget; both callers skip
    // such rows.
    if (row->GetTag() == tag) {
        return dynamic_cast<Widget*>(row);
    }
    return dynamic_cast<Widget*>(row->FindDescendantByTag(tag));
}

// An unknown list name and a list without a container both give no rows, so a tap on them reports
// zero rows shown. The returned pointers are not retained.
std::vector<Node*> ListRows(kavro_mobile& scene, const std::string& list) {
    kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(scene);
    Node* container = nullptr;
    if (list == "preview-titles") {
        container = w.m_pSelectPreviewList;
    } else if (list == "customers") {
        container = w.m_pListDataScroll;
    } else if (list == "info") {
        container = w.m_pInfoQueryScroll;
    } else if (list == "history") {
        container = w.m_pLobbyScroll;
    } else if (list == "popup") {
        container = w.m_pListPopupContainer;
    } else if (list == "completed-titles") {
        container = w.m_pCallCompletedList;
    }
    return container != nullptr ? container->GetChildren() : std::vector<Node*>();
}

// Rows a finger can reach now.
size_t ReachableRows(kavro_mobile& scene, const std::string& list) {
    size_t n = 0;
    const int tag = ListTag(list);
    for (Node* row : ListRows(scene, list)) {
        Widget* target = RowTarget(row, tag);
        // The test is the same as in TapRow, so a count of n in the view means that row indexes 0
        // to n - 1 can be tapped while the screen stays as it is.
        n += target != nullptr && Shown(target) && kavro::desk::TouchPoint(target) ? 1 : 0;
    }
    return n;
}

// The value after "name=" in the host's status line.
std::string StatusValue(const std::string& status, const std::string& name) {
    // The leading space ties the match to the start of a name, so asking for "state" does not hit
    // a longer name that ends in it. A value is therefore found only where a space stands before
    // its name.
    const size_t at = status.find(" " + name + "=");
    if (at == std::string::npos) {
        return {};
    }
    // The 2 covers the space and the equals sign. In "OK state=IDLE reports=0" the match is at 2,
    // so the value starts at 2 + 5 + 2 = 9 and runs to the space at 13.
    const size_t from = at + name.size() + 2;
    // For the last value on the line find gives npos; the length is then huge and substr cuts it
    // at the end of the string.
    return status.substr(from, status.find(' ', from) - from);
}

// A missing folder is simply nothing to remove. Subfolders stay, since unlink does not remove
// directories.
void RemoveFilesIn(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            ::unlink((dir + "/" + name).c_str());
        }
    }
    ::closedir(d);
}

// Gives the file's bytes from an offset to its end, and an empty string when the file cannot be
// opened or nothing lies past the offset. The offset lets one day's part be read out of a journal
// that spans several.
std::string ReadAll(const std::string& path, size_t from = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    in.seekg(static_cast<std::streamoff>(from));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file that does not exist yet has size 0, so a journal created later in the day is read from
// its beginning.
size_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// Files come in the order the directory yields them, which is not sorted.
std::vector<CRecordFile> RecordFilesIn(const std::string& dir) {
    std::vector<CRecordFile> files;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return files;
    }
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // Hidden names are a writer's temporary files.
        if (!name.empty() && name[0] != '.') {
            files.push_back({name, ReadAll(dir + "/" + name)});
        }
    }
    ::closedir(d);
    return files;
}

// Tells the two questions whose OK registers a call from other message boxes. Tap relies on it to
// decide whether an OK is noted as a registration, so the texts must match the console's exactly.
bool IsRegistrationConfirm(const std::string& text) {
    return text == "신규데이터 입니다.\n통화 정보를 등록 하시겠습니까?" ||
           text == "통화 완료된 고객입니다.\n통화 정보를 변경하시겠습니까?";
}

// The console's answer to a logout or an exit it refuses now.
bool IsExitRefusal(const std::string& text) {
    return text ==
               "통화중에는 프로그램을 종료할 수 없습니다.\n통화를 종료하고 다시 시도해 주세요." ||
           text == "파일 전송 중이라서 프로그램을\n종료할 수 없습니다. 잠시 후 다시 시도해 주세요.";
}

}  // namespace

// Members are destroyed in reverse order, so the version server goes before the folder it was
// given, and the simulator goes last.
struct CDayConsole::CParts {
    kavro::simtest::SimProcess sim;
    kavro::simtest::TempDir versionDir;
    std::unique_ptr<kavro::update::UpdateServer> versions;
    std::string simJournal;
};

CDayConsole::CDayConsole(std::string dataText)
    : m_strDataText(std::move(dataText)), m_pParts(std::make_unique<CParts>()) {}

// Covers a day dropped before Finish, including one whose Start failed after the launch. The
// application goes first and its workers get up to 20 s while the servers still exist, since
// m_pParts is destroyed only after this body. After a Finish, Stop is called here a second time.
CDayConsole::~CDayConsole() {
    if (m_bAlive) {
        Destroy();
        WaitForConsoleWork(std::chrono::seconds(20));
    }
    if (m_pParts->versions) {
        m_pParts->versions->Stop();
    }
    ResetUpdateEndpoints();
}

bool CDayConsole::Start(bool slowVersion, std::string* error) {
    // These are process-wide objects, so whatever an earlier day left in them has to go before
    // this day sets its own values.
    Director::Instance().Reset();
    engine::UiThreadQueue::Instance().Clear();
    engine::SettingsStore::Instance().Clear();
    kavro::ui::SetBackground(false);
    kavro::ui::ClearAllDeferred();
    ResetSessionGlobals();

    // The phone: start-up settings, then the day's ring, answer and talk times.
    for (const char* command :
         {"reset", "ring-timeout 4000", "answer-delay 150", "talk-time 800", "contacts-clear"}) {
        // rfind with position 0 tests only the start of the reply, so anything that does not begin
        // with OK fails the start.
        if (const std::string reply = CDayHost::Control(command); reply.rfind("OK", 0) != 0) {
            *error = std::string("host: ") + command + ": " + reply;
            return false;
        }
    }
    // Mirrors the talk-time command sent above. Quiet needs the number to know whether an outbound
    // call will end by itself, and Host keeps it current when the script changes it.
    m_nTalkTimeMs = 800;
    // Finish reports the files it finds in RecordTxt as this day's, so files from an earlier day
    // would be counted too.
    RemoveFilesIn(CDayHost::DataDir() + "/RecordTxt");
    RemoveFilesIn(CDayHost::DataDir() + "/Recordings/Call");
    // The host's journal is not emptied between days. Its size is taken after the setup commands
    // and before the launch, and later reads start there, so they hold this day's lines only.
    m_nHostJournalStart = FileSize(CDayHost::JournalPath());

    // The server.
    m_pParts->simJournal = m_pParts->sim.Dir() + "/journal.jsonl";
    kavro::simtest::SimStart sim;
    sim.dataText = m_strDataText;
    sim.extraArgs = {"--idle-ms", "100", "--journal", m_pParts->simJournal};
    if (!m_pParts->sim.Start(sim, error)) {
        *error = "kavro-sim: " + *error;
        return false;
    }
    // The port is asked of the running simulator, so this has to follow a successful start, and it
    // comes before the launch so the console finds the address in place.
    kavro::simtest::UseSimulator(m_pParts->sim.Port(), kReceiveLimitMs);
    TimeLimits().nNoAnswerGraceMs = kNoAnswerGraceMs;
    TimeLimits().nAutoCallPauseMs = kAutoCallPauseMs;
    // The pause is set through both accessors, so the two give the same 300 ms.
    kavro::workflow::AutoCallPauseMs() = kAutoCallPauseMs;

    // The version list: allowed at once, or trickling in one byte every 80 ms.
    m_pParts->versionDir.Write("version.htm", kVersions, 0644);
    kavro::update::UpdateServerOptions options;
    options.strFolder = m_pParts->versionDir.Path();
    if (slowVersion) {
        // The list is 12 bytes long, so at one byte every 80 ms its text alone takes about 12 x 80
        // = 960 ms. That leaves time for events while the version check is still running.
        options.versionFault = kavro::update::Fault::kTrickle;
        options.nTrickleBytes = 1;
        options.nTrickleMs = 80;
    }
    m_pParts->versions = std::make_unique<kavro::update::UpdateServer>(options);
    // The URL is asked for only after the server has started; the short-circuit skips the endpoint
    // when it has not. Both failures share the prefix added below.
    if (!m_pParts->versions->Start(error) ||
        !SetUpdateEndpoint(kUpdateVersionUrlKey, m_pParts->versions->VersionUrl(), error)) {
        *error = "version list: " + *error;
        return false;
    }

    // The agent's stored options: inbound calls handled, the no-answer limit the agent may set
    // (the data's server sends 55) at 0 seconds, so an unanswered automatic call ends after the
    // grace.
    engine::SettingsStore& store = engine::SettingsStore::Instance();
    // The store was cleared at the top, so every option the day depends on is written here, before
    // Launch.
    store.SetStringForKey(S_DB_SERVER_IP, "127.0.0.1");
    store.SetBoolForKey(S_INBOUND, true);
    store.SetIntegerForKey(S_TWO_WAIT_TIME, 0);
    store.SetIntegerForKey(S_TWO_IGNORE_COUNT, 3);
    store.SetBoolForKey(S_AUTO_CALL, false);
    store.SetBoolForKey(S_TWO_NUMBER, false);

    // The launch as the host does it.
    AppLifecycle* app = CreateAppLifecycle();
    if (!app->Launch()) {
        *error = "the console did not start: " + kavro_mobile::StartupError();
        return false;
    }
    // The recording sweep would pair and remove the record files the day is checked by; it
    // stays out of the day (its own tests cover it).
    kavro::workflow::WorkflowSeams().Amend(
        [](kavro::workflow::CWorkflowSeams& seams) { seams.StartRecordingSweep = [] {}; });
    // From here on the application counts as running. A later failure in Start leaves this true,
    // and the destructor then does the teardown.
    m_bAlive = true;
    m_bBackground = false;
    m_bBusy = false;
    m_bLoggedInOnce = false;
    m_bCustomerPicked = false;
    // Stays at -1 unless the program ends during the day through Close. The teardown at the end of
    // Finish calls Destroy directly and leaves it alone.
    m_nClosedMs = -1;

    // The host answers the permission check on a thread of its own; its answer starts the
    // version check on the UI thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The host's count is read before the queue: an entry point that posts work and then returns
    // has its post in the queue by the time the queue is looked at.
    const auto answered = [] {
        return StatusValue(CDayHost::Control("status"), "reports") == "0" &&
               engine::UiThreadQueue::Instance().Size() == 0;
    };
    // Looked at once a round: a post that comes after a round found all answered (the version
    // check's own work) is the day's, not a missing answer.
    bool ok = false;
    // The assignment stands before the clock test, so an answer found in the last round still
    // counts. m_bAlive is tested first because Pump clears it when the console ends the program.
    while (m_bAlive && !(ok = answered()) && std::chrono::steady_clock::now() < deadline) {
        Pump(2);
    }
    if (!ok) {
        *error = "the host did not answer the permission check (" + CDayHost::Control("status") +
                 ", " + std::to_string(engine::UiThreadQueue::Instance().Size()) +
                 " posts waiting" + (m_bAlive ? "" : ", the console ended the program") + ")";
        return false;
    }
    // Shares the 20 s deadline with the wait above. Running out of time here is not an error:
    // Start still returns true and the day begins with the blocker up. With a slow version list
    // the wait is left out, so events can fall into the check.
    if (!slowVersion) {
        // The agent waits until the version check lets it act.
        while (std::chrono::steady_clock::now() < deadline &&
               (!ConsoleWorkIdle() || View().blocked)) {
            Pump(2);
        }
    }
    return true;
}

// Runs frames for ms of real time, and at least one round even for 0. Each step tells the engine
// that 1/60 s has passed although the round sleeps only about 1 ms, so frame time can run well
// ahead of the clock. In the background time passes without frames.
void CDayConsole::Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (m_bAlive && !m_bBackground) {
            Director::Instance().Step(1.0f / 60.0f);
            // Close destroys the scene and clears m_bAlive, which stops further steps. Scene and
            // widget pointers taken before a Pump must be fetched again after it.
            if (Director::Instance().IsEndRequested()) {
                Close();  // the console ended the program (a quit button)
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

// True for a single moment only: no console work, no host entry point still running and no call
// that will move on by itself. Settle asks repeatedly, because work can pass from one stage to the
// next between two looks.
bool CDayConsole::Quiet() {
    if (!ConsoleWorkIdle()) {
        return false;
    }
    const std::string status = CDayHost::Control("status");
    if (StatusValue(status, "reports") != "0") {
        return false;
    }
    // With a talk time of 800 an answered outbound call is still under way; with a negative one it
    // lasts until someone hangs up, so waiting for it would be pointless and it counts as quiet.
    const std::string phone = StatusValue(status, "state");
    // A ringing outbound call and one that will end by itself are still under way.
    return phone != "DIALING" && !(phone == "TALKING_OUT" && m_nTalkTimeMs >= 0);
}

bool CDayConsole::Settle(int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end) {
        Pump(1);
        // One busy look sets the count back to 0, so the eight quiet looks must follow each other
        // without a gap.
        quiet = Quiet() ? quiet + 1 : 0;
        if (quiet >= kQuietFrames) {
            return true;
        }
    }
    return false;
}

void CDayConsole::NoteQuiet() {
    CAgentNote note;
    note.act = EAgentAct::kQuiet;
    Note(std::move(note));
}

// Stamps the note with the current event's index, and with the time unless the caller has set one;
// 0 stands for not set. The note is taken by value, so Tap can go on using its own copy.
void CDayConsole::Note(CAgentNote note) {
    note.event = m_nEvent;
    if (note.ms == 0) {
        note.ms = LocalNowMs();
    }
    m_vtNotes.push_back(std::move(note));
}

// A snapshot of the screen as the last frame left it; no frame is run here. The phone state comes
// from the host and is filled in even when there is no scene.
CDayView CDayConsole::View() {
    CDayView v;
    v.alive = m_bAlive;
    v.background = m_bBackground;
    v.busy = m_bBusy;
    v.loggedInOnce = m_bLoggedInOnce;
    v.customerPicked = m_bCustomerPicked;
    const std::string status = CDayHost::Control("status");
    v.phoneState = StatusValue(status, "state");
    kavro_mobile* scene = m_bAlive ? RunningConsole() : nullptr;
    // Without a console scene the view says not alive whatever m_bAlive holds, and the screen
    // fields keep their defaults.
    if (scene == nullptr) {
        v.alive = false;
        return v;
    }
    kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(*scene);
    v.blocked = Shown(w.m_NoTouchArea.pRoot);
    v.loginShown = Shown(w.m_Login.pRoot);
    // The login form wins: a lobby that is visible while the form is shown does not count as a
    // session.
    v.sessionShown = !v.loginShown && Shown(w.m_Lobby.pRoot);
    v.messageShown = Shown(w.m_MessageBox.pRoot);
    v.messageTwoButtons = v.messageShown && Shown(w.m_pMsgCancel);
    // Read whether or not the box is shown, so it means something only together with messageShown.
    v.messageText = TextOf(w.m_pMsgText);
    v.exitPopupShown = Shown(w.m_ExitAndLogoutPopup.pRoot);
    v.listPopupShown = Shown(w.m_ListPopup.pRoot);
    v.previewTitlesShown = Shown(w.m_SelectPreviewData.pRoot);
    v.customersShown = Shown(w.m_ListData.pRoot);
    v.infoShown = Shown(w.m_InformationQuery.pRoot);
    v.recallFormShown = Shown(w.m_CallAgain.pRoot);
    v.completedShown = Shown(w.m_CallCompleted.pRoot);
    v.popupRows = ReachableRows(*scene, "popup");
    v.previewTitleRows = ReachableRows(*scene, "preview-titles");
    v.customerRows = ReachableRows(*scene, "customers");
    v.infoRows = ReachableRows(*scene, "info");
    v.historyRows = ReachableRows(*scene, "history");
    v.completedTitleRows = ReachableRows(*scene, "completed-titles");
    v.sideIndex = w.m_nSideIndex;
    v.callLabel = TextOf(w.m_pCallButtonText);
    v.statusLabel = TextOf(w.m_pTxtState);
    // Edit 0 is read as the call's number and edit 5 as its memo, here and in the notes. The size
    // tests let a panel without those edits read as empty.
    v.panelNumber = w.m_vtCallInfoEdit.size() > 0 ? w.m_vtCallInfoEdit[0]->GetText() : "";
    v.memo = w.m_vtCallInfoEdit.size() > 5 ? w.m_vtCallInfoEdit[5]->GetText() : "";
    v.resultLabel = w.m_vtResultField.size() > 0 ? TextOf(w.m_vtResultField[0]) : "";
    v.consultLabel = w.m_vtResultField.size() > 1 ? TextOf(w.m_vtResultField[1]) : "";
    v.autoCall = w.m_pChkAutoCall != nullptr && w.m_pChkAutoCall->IsSelected();
    v.twoNumber = w.m_pChkTwoNumber != nullptr && w.m_pChkTwoNumber->IsSelected();
    return v;
}

// Meant for a moment Settle has found quiet, as both callers ensure; at other times a label that
// is merely late would be reported. Findings go to m_vtLive and the day carries on.
void CDayConsole::CheckQuietScreen(size_t index) {
    if (!m_bAlive || m_bBackground) {
        return;
    }
    const CDayView v = View();
    const std::string where =
        "after event " + std::to_string(index) + " (" + FormatClock(LocalNowMs()) + ")";
    if (v.blocked) {
        m_vtLive.push_back(
            {"agent-can-act-when-quiet",
             where + ": all is quiet and the touch blocker still covers the " + "screen" +
                 (v.messageShown ? " (message: " + v.messageText + ")" : std::string())});
    }
    const std::string status = CDayHost::Control("status");
    // The labels are compared with the phone only when a session is on screen, the host is not set
    // busy and the status says registered.
    if (!v.sessionShown || m_bBusy || StatusValue(status, "registered") != "on") {
        return;
    }
    // The screen can only agree with what the console has been told.
    std::vector<std::string> unread;
    // Reads the day's journal again from its start. Unreadable lines are dropped here, because
    // Finish parses the same stretch and keeps them.
    const CPhoneDay phone = ReadPhoneDay(
        ParseHostJournal(ReadAll(CDayHost::JournalPath(), m_nHostJournalStart), &unread));
    if (!ConsoleKnowsThePhone(phone)) {
        return;
    }
    const bool idle = v.phoneState == "IDLE";
    // An idle phone needs both the waiting text and the dial button. Any other state needs the
    // hang-up button and any status except waiting, so TALKING_OUT with a dial button is a
    // finding.
    const bool agrees = idle ? v.statusLabel == kWaiting && v.callLabel == kCallLabelDial
                             : v.callLabel == kCallLabelHangUp && v.statusLabel != kWaiting;
    if (!agrees) {
        std::string label = v.callLabel;
        // The dial label holds a line break; each one becomes a space so the finding stays on one
        // line. The loop ends because every pass removes one.
        for (size_t at; (at = label.find('\n')) != std::string::npos;) {
            label.replace(at, 1, " ");
        }
        m_vtLive.push_back({"screen-agrees-with-the-phone",
                            where + ": the phone is " + v.phoneState + ", the status reads '" +
                                v.statusLabel + "' and the call button '" + label + "'"});
    }
}

// Carries out one event and describes the outcome in words; a step that cannot be done is skipped
// and does not fail the day. The index is stored first, so notes made on the way carry it. Start
// has already run when the "start" event arrives, so that event does nothing.
std::string CDayConsole::Play(const CDayEvent& event, size_t index) {
    m_nEvent = index;
    if (event.verb == "start") {
        return "started";
    }
    if (!m_bAlive) {
        return "skipped: the application has ended";
    }
    std::string outcome;
    if (event.verb == "login") {
        outcome = Login();
    } else if (event.verb == "tap") {
        outcome = Tap(event.arg);
    } else if (event.verb == "row") {
        // The argument is a list name, a space and an index: "customers 2" taps the third
        // reachable row. Both parts must be there, since stoul throws on text without a number.
        const size_t space = event.arg.find(' ');
        outcome = TapRow(event.arg.substr(0, space),
                         static_cast<size_t>(std::stoul(event.arg.substr(space + 1))));
    } else if (event.verb == "type") {
        outcome = TypeInto(event.arg);
    } else if (event.verb == "background") {
        if (m_bBackground) {
            return "skipped: already in the background";
        }
        engine::Application::GetInstance()->EnterBackground();
        m_bBackground = true;
        outcome = "in the background";
    } else if (event.verb == "foreground") {
        if (!m_bBackground) {
            return "skipped: already in the foreground";
        }
        engine::Application::GetInstance()->EnterForeground();
        m_bBackground = false;
        outcome = "in the foreground";
    } else if (event.verb == "host") {
        outcome = Host(event.arg);
    } else if (event.verb == "sim") {
        const std::vector<std::string> reply = m_pParts->sim.Control(event.arg);
        outcome = reply.empty() ? "no answer" : reply.back();
    } else if (event.verb == "wait") {
        Pump(std::stoi(event.arg));
        outcome = "waited";
    } else if (event.verb == "settle") {
        // Only a quiet moment is noted and checked. After a timeout the outcome says so and no
        // finding is added here.
        if (Settle(kSettleLimitMs)) {
            NoteQuiet();
            CheckQuietScreen(index);
            outcome = "quiet";
        } else {
            outcome = "not quiet within " + std::to_string(kSettleLimitMs) + " ms";
        }
    } else if (event.verb == "close") {
        Close();
        outcome = "closed";
    } else {
        outcome = "unknown event";
    }
    // Every event lets a couple of frames run, as a person takes a moment between two acts.
    Pump(2);
    return outcome;
}

std::string CDayConsole::Login() {
    kavro_mobile* scene = RunningConsole();
    if (m_bBackground || scene == nullptr) {
        return "skipped: not on screen";
    }
    kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(*scene);
    if (!Shown(w.m_Login.pRoot) || w.m_vtLoginEdit.size() < 4) {
        return "skipped: the login form is not shown";
    }
    for (size_t i = 0; i < 4; ++i) {
        w.m_vtLoginEdit[i]->ReplaceText(kLoginTexts[i]);
    }
    const std::string outcome = Tap("login-button");
    // Set whatever the tap's outcome was, so it means the agent has got as far as pressing the
    // button, not that the server accepted the login.
    m_bLoggedInOnce = true;
    return outcome;
}

kavro_mobile* CDayConsole::SceneToTouch(std::string* skipped) {
    if (m_bBackground) {
        *skipped = "skipped: in the background";
        return nullptr;
    }
    LookAtTheScreen();
    // Fetched after the frames, because one of them may have replaced the scene or ended it.
    kavro_mobile* scene = RunningConsole();
    if (scene == nullptr) {
        *skipped = "skipped: no console";
    }
    return scene;
}

std::string CDayConsole::Tap(const std::string& name) {
    std::string skipped;
    kavro_mobile* scene = SceneToTouch(&skipped);
    if (scene == nullptr) {
        return skipped;
    }
    kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(*scene);
    Widget* target = FindShown(scene, ControlTag(name));
    if (target == nullptr) {
        return "skipped: not shown";
    }
    // The point can be dereferenced without a test: FindShown returns only widgets that have one,
    // and no frame has run since.
    const engine::Vec2 point = *kavro::desk::TouchPoint(target);
    const std::string covered = CoveredBy(scene, target, point);
    const bool reached = covered.empty() && target->IsTouchEnabled() && target->IsEnabled();
    std::optional<CAgentNote> logout;
    if (reached) {
        // What the agent does, as the screen tells it.
        CAgentNote note;
        // The fields are read before the touch, because the console's handler may change them, and
        // the note has to hold what the agent saw when pressing.
        note.number = Digits(w.m_vtCallInfoEdit[0]->GetText());
        note.result = TextOf(w.m_vtResultField[0]);
        note.consult = TextOf(w.m_vtResultField[1]);
        const std::string label = TextOf(w.m_pCallButtonText);
        if (name == "call") {
            // One button both dials and hangs up, and its label decides which the agent meant.
            // phoneBusy then tells whether the phone really had a call at that moment or the label
            // was behind.
            note.act = label == kCallLabelHangUp ? EAgentAct::kHangUp : EAgentAct::kDial;
            note.phoneBusy = note.act == EAgentAct::kHangUp &&
                             StatusValue(CDayHost::Control("status"), "state") != "IDLE";
            Note(note);
        } else if (name == "register" || (name == "msg-ok" && Shown(w.m_pMsgCancel) &&
                                          IsRegistrationConfirm(TextOf(w.m_pMsgText)))) {
            // An OK is a registration only if the box has a cancel button and asks one of the two
            // known questions; an OK on any other box leaves no note.
            note.act = EAgentAct::kRegister;
            Note(note);
        } else if (name == "no-answer" || name == "quick-next") {
            note.act = EAgentAct::kQuickResult;
            if (name == "no-answer") {
                // This button stands for a fixed result, so the label read from the screen is
                // replaced. For quick-next the label on screen is kept.
                note.result = "3.무응답";
            }
            Note(note);
        } else if (name == "exit-confirm" && TextOf(w.m_pExitActionText) == "로그아웃") {
            // Noted below, once the console has taken it: a logout it refuses (a call or an
            // upload under way) leaves the agent's right to dial as it was.
            note.act = EAgentAct::kLogout;
            logout = note;
        } else if (name == "recall-search" || name == "recall-close") {
            note.act = EAgentAct::kRecallSearch;
            // Closing the form is noted as a search with seven empty filters. A search is noted
            // only when the first two boxes hold at least eight digits each; with fewer the touch
            // is still sent, but no note is made.
            const auto& boxes = w.m_vtCallAgainEdit;
            if (name == "recall-close") {
                note.filters.assign(7, "");
                Note(note);
            } else if (boxes.size() >= 7 && Digits(boxes[0]->GetText()).size() >= 8 &&
                       Digits(boxes[1]->GetText()).size() >= 8) {
                note.filters = {Digits(boxes[0]->GetText()), Digits(boxes[1]->GetText()),
                                Digits(boxes[2]->GetText()), boxes[3]->GetText(),
                                boxes[4]->GetText(),         boxes[5]->GetText(),
                                boxes[6]->GetText()};
                Note(note);
            }
        }
    }
    // Sent even when the target is covered or disabled: the finger then lands on whatever lies
    // there, as it would for a person. Only the note depends on reached.
    Director::Instance().DispatchTouch(engine::TouchPhase::kBegan, kTouchId, point);
    Director::Instance().DispatchTouch(engine::TouchPhase::kEnded, kTouchId, point);
    if (logout.has_value() &&
        !(Shown(w.m_MessageBox.pRoot) && IsExitRefusal(TextOf(w.m_pMsgText)))) {
        Note(*logout);
    }
    // Comes after the last use of the scene's widgets, since Close destroys the scene they belong
    // to.
    if (Director::Instance().IsEndRequested()) {
        Close();
        return "the console ended the program";
    }
    return reached ? "reached" : covered.empty() ? "not touchable" : "covered by " + covered;
}

std::string CDayConsole::TapRow(const std::string& list, size_t row) {
    std::string skipped;
    kavro_mobile* scene = SceneToTouch(&skipped);
    if (scene == nullptr) {
        return skipped;
    }
    const int tag = ListTag(list);
    std::vector<Widget*> reachable;
    // The index counts reachable rows, not children. If the first two of five rows cannot be
    // reached, index 0 is the third child.
    for (Node* node : ListRows(*scene, list)) {
        Widget* target = RowTarget(node, tag);
        if (target != nullptr && Shown(target) && kavro::desk::TouchPoint(target)) {
            reachable.push_back(target);
        }
    }
    if (row >= reachable.size()) {
        return "skipped: " + std::to_string(reachable.size()) + " rows shown";
    }
    Widget* target = reachable[row];
    const engine::Vec2 point = *kavro::desk::TouchPoint(target);
    const std::string covered = CoveredBy(scene, target, point);
    target->Retain();  // the touch may remove the row from its list
    Director::Instance().DispatchTouch(engine::TouchPhase::kBegan, kTouchId, point);
    Director::Instance().DispatchTouch(engine::TouchPhase::kEnded, kTouchId, point);
    target->Release();
    // The touch has been sent either way, but a covered row was not picked, so nothing is noted
    // for it.
    if (!covered.empty()) {
        return "covered by " + covered;
    }
    if (list == "customers" || list == "info") {
        m_bCustomerPicked = true;
    }
    if (list == "customers" || list == "info") {
        CAgentNote note;
        note.act = list == "customers" ? EAgentAct::kPickCustomer : EAgentAct::kPickInformation;
        Note(std::move(note));
    }
    if (list == "history") {
        // The row's memo is now the customer's memo.
        kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(*scene);
        CAgentNote note;
        note.act = EAgentAct::kMemo;
        note.number = Digits(w.m_vtCallInfoEdit[0]->GetText());
        note.memo = w.m_vtCallInfoEdit[5]->GetText();
        Note(note);
    }
    return "reached";
}

// The text is everything after the first space, so "memo call back later" puts "call back later"
// into the memo box. Without a space the text is empty and the box is cleared. The text is set
// directly, but the box must be shown and within a finger's reach.
std::string CDayConsole::TypeInto(const std::string& arg) {
    if (m_bBackground) {
        return "skipped: in the background";
    }
    const size_t space = arg.find(' ');
    const std::string field = arg.substr(0, space);
    const std::string text = space == std::string::npos ? std::string() : arg.substr(space + 1);
    kavro_mobile* scene = RunningConsole();
    auto* box = scene != nullptr ? dynamic_cast<engine::EditBox*>(FindShown(scene, FieldTag(field)))
                                 : nullptr;
    if (box == nullptr) {
        return "skipped: not shown";
    }
    box->ReplaceText(text);
    if (field == "memo") {
        kavro::ui::CSceneWidgets& w = kavro::ui::SceneWidgets(*scene);
        CAgentNote note;
        note.act = EAgentAct::kMemo;
        note.number = Digits(w.m_vtCallInfoEdit[0]->GetText());
        // Read back from the box, so the note holds what the box kept rather than what was sent to
        // it.
        note.memo = box->GetText();
        Note(note);
    }
    return "typed";
}

std::string CDayConsole::Host(const std::string& command) {
    const std::string reply = CDayHost::Control(command);
    // The mirrored values change only when the host accepted the command; after a refusal they
    // still describe what the phone does.
    if (reply.rfind("OK", 0) == 0) {
        if (command == "busy on" || command == "busy off") {
            m_bBusy = command == "busy on";
        } else if (command.rfind("talk-time ", 0) == 0) {
            // "talk-time " is 10 characters long, so "talk-time 800" leaves "800".
            m_nTalkTimeMs = std::stoi(command.substr(10));
        }
    }
    return reply;
}

// Ends the program during the day and records when. Further calls do nothing, so the first time is
// kept.
void CDayConsole::Close() {
    if (!m_bAlive) {
        return;
    }
    m_nClosedMs = LocalNowMs();
    Destroy();
}

void CDayConsole::Destroy() {
    // The application ends as the host ends it: the scene goes at once, whatever still runs.
    Director::Instance().Reset();
    DestroyAppLifecycle();
    kavro::app::RemoveFeatures();
    // Posts still waiting were meant for the application that has just gone, so they are dropped
    // before anything could run them.
    engine::UiThreadQueue::Instance().Clear();
    kavro::ui::ClearAllDeferred();
    kavro::ui::SetBackground(false);
    m_bAlive = false;
    m_bBackground = false;
}

// Call it once, after the last event. It also serves a day whose program has already ended; the
// settling rounds are then skipped and only the waits, the shutdown and the record remain.
CDayRecord CDayConsole::Finish() {
    if (m_bAlive) {
        // The end of the day: back on screen, the server and the phone behaving, every call
        // hung up, then one more look at a quiet screen.
        if (m_bBackground) {
            Play({"foreground", ""}, m_nEvent);
        }
        m_pParts->sim.Control("clear");
        Host("busy off");
        Host("end-report once");
        bool quiet = false;
        // Six rounds of up to 8 s each give the 48 s named in the finding below.
        for (int round = 0; round < 6 && m_bAlive && !quiet; ++round) {
            // Settle alone is not enough, because a call without a talk limit counts as quiet; the
            // phone has to be idle as well.
            quiet = Settle(8000) && View().phoneState == "IDLE";
            if (quiet) {
                break;
            }
            // What is in the way first (a box, a popup), then the call: the agent's hang-up,
            // and when that does not end it, the far end's.
            const CDayView v = View();
            if (v.messageShown) {
                // A question is answered with cancel, so that clearing the screen does not set off
                // what it asks about, such as a registration.
                Tap(v.messageTwoButtons ? "msg-cancel" : "msg-ok");
            } else if (v.exitPopupShown) {
                Tap("exit-cancel");
            } else if (v.listPopupShown) {
                Tap("popup-close");
            }
            if (!m_bAlive) {
                break;
            }
            // The view is taken again, because the taps above ran frames and the phone may have
            // moved on.
            const CDayView now = View();
            // Rounds 0 and 1 leave the hang-up to the agent when the button offers it. From round
            // 2 on the far end hangs up, and it does so at once whenever a call is up without a
            // hang-up button.
            if (now.phoneState != "IDLE" && round >= 2) {
                Host("hangup");
            } else if (now.callLabel == kCallLabelHangUp) {
                Tap("call");
            } else if (now.phoneState != "IDLE") {
                Host("hangup");
            }
        }
        if (m_bAlive) {
            if (quiet) {
                NoteQuiet();
                CheckQuietScreen(m_nEvent);
            } else {
                m_vtLive.push_back({"console-settles",
                                    "the console, the phone and the host did not settle "
                                    "within 48 s after the day's last event"});
            }
            Destroy();
        }
    }
    // Nothing of this day may run into the next one.
    if (!WaitForConsoleWork(std::chrono::seconds(20))) {
        m_vtLive.push_back({"console-settles", "request workers still ran 20 s after the end"});
    }
    const auto reportsEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No Pump here: the application is gone, and the host's threads finish without frames.
    while (StatusValue(CDayHost::Control("status"), "reports") != "0" &&
           std::chrono::steady_clock::now() < reportsEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked afresh, since the loop ends on success and on timeout alike.
    if (const std::string status = CDayHost::Control("status");
        StatusValue(status, "reports") != "0") {
        m_vtLive.push_back({"console-settles",
                            "an entry point the host called did not return "
                            "within 10 s after the end (" +
                                status + ")"});
    }
    CDayHost::Control("reset");
    // Destroy emptied the queue earlier, but workers that were still running then could post
    // afterwards. Only now that they have been waited for does clearing it leave nothing for the
    // next day.
    engine::UiThreadQueue::Instance().Clear();
    kavro::ui::ClearAllDeferred();
    m_pParts->versions->Stop();
    ResetUpdateEndpoints();
    // The simulator is stopped before its journal is read, so no request can be added during the
    // reading.
    m_pParts->sim.Stop();

    CDayRecord day;
    // Lines that cannot be parsed are gathered from both journals into the same list, the server's
    // first.
    day.requests = ParseSimJournal(ReadAll(m_pParts->simJournal), &day.unreadable);
    day.phone = ReadPhoneDay(
        ParseHostJournal(ReadAll(CDayHost::JournalPath(), m_nHostJournalStart), &day.unreadable));
    day.notes = m_vtNotes;
    day.recordFiles = RecordFilesIn(CDayHost::DataDir() + "/RecordTxt");
    // Parsed from the same text the simulator was started with, so the record describes the
    // customers as they stood at the start of the day.
    day.customers = ReadCustomers(m_strDataText);
    day.live = m_vtLive;
    day.closedMs = m_nClosedMs;
    return day;
}

}  // namespace kavro::agentday
