#include "tests/workflow/workflow_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/features.h"
#include "engine/debug_log.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/session_reset.h"
#include "foundation/settings_keys.h"
#include "foundation/time_limits.h"
#include "host/entry_handlers.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"
#include "workflow/workflow_seams.h"

namespace kavro::workflow::test {

using namespace kavro::engine;

namespace {

// The product's session reset, with the background state of the screens.
void ResetConsoleState() {
    kavro::ui::SetBackground(false);
    kavro::ui::ClearAllDeferred();
    ResetSessionGlobals();
}

}  // namespace

void WorkflowTest::SetUp() {
    SetDebugToStderr(false);
    std::string error;
    ASSERT_TRUE(m_Sim.Start(DataText(), &error)) << error;

    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    SettingsStore::Instance().Clear();
    ResetConsoleState();
    kavro::host::EntryHandlers().Uninstall();

    char dir[] = "/tmp/kavro-wf-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_strTempDir = dir;
    SetHostConfigValue("LOG_TXT_DIR", m_strTempDir);
    SetHostConfigValue("AUTO_RECORD_DIR", m_strTempDir + "/rec");
    SetHostConfigValue("PHONE_NUMBER", "01099998888");

    kavro::ui::CHostPort port;
    port.IsIdle = [] { return true; };
    port.CheckPermission = [] {};
    port.ShowToastMsg = [](const std::string&, int) {};
    kavro::ui::HostPort().Install(port);
    kavro::ui::SceneHooks().Uninstall();
    kavro::app::InstallFeatures();

    kavro::workflow::CWorkflowSeams seams;
    seams.RegisterPhoneState = [this](bool on) { RecordSeam(on ? "phone on" : "phone off"); };
    seams.StartRecordingSweep = [this] { RecordSeam("sweep"); };
    seams.StartResultCountPoll = [this] { RecordSeam("poll"); };
    seams.ResetDiskCheck = [this] { RecordSeam("disk"); };
    seams.EndSessionWork = [this] { RecordSeam("end"); };
    seams.CallAction = [this](kavro::ui::CCallScreens screens) {
        RecordSeam("call " + screens.Get<kavro::ui::CCustomerView>().GetSelectKey());
    };
    kavro::workflow::WorkflowSeams().Install(seams);
    kavro::workflow::AutoCallPauseMs() = 10;

    // The stored server address; init copies it into the server environment.
    SettingsStore::Instance().SetStringForKey(S_DB_SERVER_IP, "127.0.0.1");
    Surface* surface = Surface::Create("test", Size(720, 1280));
    surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
    Director::Instance().SetSurface(surface);
    m_pScene = kavro_mobile::createScene(KAVRO_TEST_RESOURCES);
    ASSERT_NE(m_pScene, nullptr) << kavro_mobile::StartupError();
    Director::Instance().RunWithScene(m_pScene);
    UseSimulator(m_Sim);
    Director::Instance().Step(0.0f);
}

void WorkflowTest::TearDown() {
    // No worker may outlive the scene it reaches.
    EXPECT_TRUE(kavro::foundation::WaitForAppTasks(std::chrono::seconds(20)));
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    kavro::ui::ClearAllDeferred();
    AutoreleasePool::Instance().Drain();
    kavro::ui::SetBackground(false);
    kavro::app::RemoveFeatures();
    kavro::ui::HostPort().Uninstall();
    kavro::workflow::WorkflowSeams().Uninstall();
    SetHostConfigValue("LOG_TXT_DIR", "");
    SetHostConfigValue("AUTO_RECORD_DIR", "");
    SetHostConfigValue("PHONE_NUMBER", "");
    TimeLimits().Reset();
    ResetConsoleState();
    m_pScene = nullptr;
    EXPECT_EQ(m_Sim.Stop(), 0) << m_Sim.Stderr();
    if (!m_strTempDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_strTempDir, ignored);
    }
}

void WorkflowTest::Type(EditBox* box, const std::string& text) {
    box->ReplaceText(text);
}

void WorkflowTest::Touch(Node* control) {
    // A failed ASSERT leaves only this helper. The test is marked as failed, but its body goes on
    // after the call.
    ASSERT_NE(control, nullptr);
    m_pScene->touchEvent(control, Widget::TouchEventType::kEnded);
}

Widget* WorkflowTest::Control(Node* parent, int tag) {
    // A missing parent, an unknown tag and a child that is not a Widget all give null, which Touch
    // then reports.
    return parent != nullptr ? dynamic_cast<Widget*>(parent->GetChildByTag(tag)) : nullptr;
}

// The time limit is real time, while each frame advances the console by 1/60 s after a sleep of
// about 1 ms, so its timers can run faster than the clock. If done() holds at the start, no frame
// is run at all.
bool WorkflowTest::StepUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        Director::Instance().Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool WorkflowTest::Settle(int timeoutMs) {
    return StepUntil(
        [] {
            return kavro::foundation::BusyAppTasks() == 0 && UiThreadQueue::Instance().Size() == 0;
        },
        timeoutMs);
}

void WorkflowTest::FillLogin(const CTestAgent& agent) {
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[0], agent.user);
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[1], agent.service);
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[2], agent.name);
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[3], agent.password);
    Touch(Control(SceneWidgets(*m_pScene).m_Login.pPanel, 100));
}

void WorkflowTest::LoginAs(const CTestAgent& agent) {
    FillLogin(agent);
    // On a time-out the message box and the log are printed, as they tell why the login did not go
    // through.
    ASSERT_TRUE(StepUntil([this] { return m_pScene->m_bLoggedIn.load(); }))
        << "message: " << MessageText() << "\n"
        << LogText();
    ASSERT_TRUE(Settle());
}

bool WorkflowTest::MessageShown() const {
    return SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible();
}

std::string WorkflowTest::MessageText() const {
    return SceneWidgets(*m_pScene).m_pMsgText->GetText();
}

std::vector<std::string> WorkflowTest::ListColumn(int tag) const {
    std::vector<std::string> texts;
    for (Node* row : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
        auto* label = dynamic_cast<Text*>(row->GetChildByTag(tag));
        // A row without this label still gets an entry, so that the index in the result stays the
        // row number.
        texts.push_back(label != nullptr ? label->GetText() : "<none>");
    }
    return texts;
}

std::string WorkflowTest::LogText() const {
    std::ifstream in(CurrentLogFilePath());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> WorkflowTest::SeamCalls() const {
    std::lock_guard<std::mutex> lock(m_SeamMutex);
    return m_vtSeamCalls;
}

void WorkflowTest::RecordSeam(const std::string& call) {
    std::lock_guard<std::mutex> lock(m_SeamMutex);
    m_vtSeamCalls.push_back(call);
}

}  // namespace kavro::workflow::test
