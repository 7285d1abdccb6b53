// The start-up version check and the update download, against the embedded update server on
// 127.0.0.1: which version files allow the running version, what a failed check shows, and
// that only a complete package with the published digest reaches the host.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/update_download.h"
#include "app/version_check.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/update_endpoints.h"
#include "scene_fixture.h"
#include "tools/kavro-update-server/update_server.h"
#include "ui/deferred_actions.h"
#include "ui/scene_hooks.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;
using kavro::app::VersionOutcome;
using kavro::update::Fault;
namespace fs = std::filesystem;

// Short bounds, so that a stalled server is given up within a few seconds.
HttpTransferLimits ShortLimits() {
    HttpTransferLimits limits;
    limits.nConnectTimeoutSeconds = 2;
    limits.nLowSpeedBytesPerSecond = 1;
    limits.nLowSpeedSeconds = 1;
    limits.nTotalTimeoutSeconds = 3;
    return limits;
}

TEST(VersionList, EntriesAreCutTrimmedAndFiltered) {
    struct CCase {
        const char* body;
        std::vector<std::string> versions;
    };
    const std::string forty(38, '7');
    const CCase cases[] = {
        {"1.0.1, 1.0.2", {"1.0.1", "1.0.2"}},
        {"100, .5, 1.0", {"1.0"}},  // no ".", "." first
        {"1.0.1\r\n1.0.9, 2.0", {"1.0.1", "2.0"}},
        {"1.0.1\n, 1.0.2 \r\n", {"1.0.1", "1.0.2"}},
        {"abc,,  , .", {}},
        {"", {}},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(kavro::app::ParseVersionList(c.body), c.versions) << c.body;
    const std::string longEntry = "1." + forty;  // 40 characters, kept whole
    EXPECT_EQ(kavro::app::ParseVersionList(" " + longEntry + " ,3.1"),
              (std::vector<std::string>{longEntry, "3.1"}));
}

class UpdateTest : public SceneTest {
  protected:
    void BeforeScene() override {
        char dir[] = "/tmp/kavro-update-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
        fs::create_directories(m_root / "serve");
        fs::create_directories(m_root / "apk");
        SetHostConfigValue("APK_DIR", (m_root / "apk").string());
        SetHostConfigValue("APP_VERSION_NAME", "1.0.2");
        std::mt19937 random(7);
        m_package.resize(300 * 1024);
        for (char& c : m_package)
            c = static_cast<char>(random());
        std::ofstream(m_root / "serve" / kPackageFileName, std::ios::binary) << m_package;
        Serve("1.0.1, 1.0.2");

        kavro::update::UpdateServerOptions options;
        options.strFolder = (m_root / "serve").string();
        options.nTrickleBytes = 32 * 1024;
        options.nTrickleMs = 5;
        m_pServer = std::make_unique<kavro::update::UpdateServer>(options);
        std::string error;
        ASSERT_TRUE(m_pServer->Start(&error)) << error;
        std::string why;
        ASSERT_TRUE(SetUpdateEndpoint(kUpdateVersionUrlKey, m_pServer->VersionUrl(), &why));
        ASSERT_TRUE(SetUpdateEndpoint(kUpdatePackageUrlKey, m_pServer->PackageUrl(), &why));
        kavro::app::VersionCheckOptions().limits = ShortLimits();
        kavro::app::UpdateDownloadOptions().limits = ShortLimits();
        kavro::app::UpdateDownloadOptions().limits.nTotalTimeoutSeconds = 0;
        kavro::app::UpdatePort().Install(
            {[this](const std::string& path) { m_vtInstalled.push_back(path); }});
    }
    void SetUp() override {
        SceneTest::SetUp();
        SceneHooks().Amend([](CSceneHooks& hooks) {
            hooks.CheckUpdate = &kavro::app::CheckUpdate;
            hooks.GetApk = &kavro::app::GetApk;
        });
    }
    void TearDown() override {
        EXPECT_TRUE(StepUntil([] { return kavro::foundation::BusyAppTasks() == 0; }));
        kavro::app::StopUpdateDownload();
        m_pServer.reset();
        kavro::app::UpdatePort().Uninstall();
        kavro::app::VersionCheckOptions() = {};
        kavro::app::UpdateDownloadOptions() = {};
        ResetUpdateEndpoints();
        SetHostConfigValue("APK_DIR", "");
        SceneTest::TearDown();
        std::error_code ignored;
        fs::permissions(m_root / "apk", fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }
    void Serve(const std::string& versions) {
        std::ofstream(m_root / "serve" / "version.htm", std::ios::binary) << versions;
    }
    static bool StepUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return done();
            Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    CSceneWidgets& W() { return SceneWidgets(*m_pScene); }
    // The host's start-up answer, as InitNativeApp delivers it; waits for the check's answer.
    void StartUp() {
        m_pScene->ReturnNative(0, "");
        EXPECT_TRUE(W().m_NoTouchArea.pRoot->IsVisible());  // nothing to touch meanwhile
        ASSERT_TRUE(StepUntil([this] {
            return kavro::foundation::BusyAppTasks() == 0 &&
                   UiThreadQueue::Instance().Size() == 0 && !W().m_NoTouchArea.pRoot->IsVisible();
        }));
    }
    bool BoxShows(const std::string& text) {
        return W().m_MessageBox.pRoot->IsVisible() && W().m_pMsgText->GetText() == text;
    }
    void PressOk() { m_pScene->touchEvent(W().m_pMsgConfirm, Widget::TouchEventType::kEnded); }
    // Ok pressed on the update prompt; waits until the download has ended either way.
    void Download() {
        StartUp();
        ASSERT_EQ(W().m_nOkAction, OK_DOWNLOAD);
        PressOk();
        EXPECT_FALSE(W().m_pMsgConfirm->IsTouchEnabled());
        ASSERT_TRUE(StepUntil([this] {
            return !m_vtInstalled.empty() || W().m_pMsgText->GetText().rfind("error code", 0) == 0;
        }));
        ASSERT_TRUE(StepUntil([] { return kavro::foundation::BusyAppTasks() == 0; }));
    }
    std::string Installed() const {
        std::ifstream in(kavro::app::PackagePath(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        return data.str();
    }

    fs::path m_root;
    std::string m_package;
    std::unique_ptr<kavro::update::UpdateServer> m_pServer;
    std::vector<std::string> m_vtInstalled;
};

TEST_F(UpdateTest, TheVersionFileDecidesAgainstTheRunningVersion) {
    const std::string forty = "3." + std::string(38, '1');
    struct CCase {
        std::string body;
        std::string running;
        VersionOutcome outcome;
    };
    const CCase cases[] = {
        {"1.0.1, 1.0.2", "1.0.1", VersionOutcome::kAllowed},
        {"1.0.1, 1.0.2", "1.0.2", VersionOutcome::kAllowed},
        {"1.0.1, 1.0.2", "1.0.3", VersionOutcome::kUpdate},
        {"102, .1.0.2", "102", VersionOutcome::kUpdate},
        {".1.0.2", ".1.0.2", VersionOutcome::kUpdate},
        {"1.0.2\r\n1.0.3", "1.0.2", VersionOutcome::kAllowed},
        {"1.0.2\r\n1.0.3", "1.0.3", VersionOutcome::kUpdate},
        {"none here", "1.0.2", VersionOutcome::kUpdate},
        {forty, forty, VersionOutcome::kAllowed},
        {forty, forty.substr(0, 10), VersionOutcome::kUpdate},
    };
    for (const CCase& c : cases) {
        Serve(c.body);
        const auto fetch =
            kavro::app::GetCurlData(m_pServer->VersionUrl(), kavro::app::VersionCheckOptions());
        ASSERT_TRUE(fetch.bOk) << fetch.strError;
        EXPECT_EQ(kavro::app::DecideVersion(fetch, c.running), c.outcome)
            << c.body << " / " << c.running;
    }
}

TEST_F(UpdateTest, OnlyAWholeHttp200AnswerIsAVersionList) {
    for (Fault fault : {Fault::kNotFound, Fault::kStall, Fault::kCutBody}) {
        m_pServer->SetVersionFault(fault);
        const auto started = std::chrono::steady_clock::now();
        const auto fetch =
            kavro::app::GetCurlData(m_pServer->VersionUrl(), kavro::app::VersionCheckOptions());
        EXPECT_FALSE(fetch.bOk) << kavro::update::FaultName(fault);
        EXPECT_EQ(kavro::app::DecideVersion(fetch, "1.0.2"), VersionOutcome::kFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

TEST_F(UpdateTest, AFailedCheckTellsTheAgentAndOkEndsTheProgram) {
    m_pServer->SetVersionFault(Fault::kNotFound);
    StartUp();
    EXPECT_TRUE(BoxShows("버전체크 실패로\n프로그램을 종료합니다."));
    EXPECT_EQ(W().m_nOkAction, OK_QUIT);
    EXPECT_FALSE(W().m_pMsgCancel->IsVisible());
}

TEST_F(UpdateTest, AMessageParkedInTheBackgroundNeverReplacesTheChecksOutcome) {
    m_pServer->SetVersionFault(Fault::kNotFound);
    m_pScene->ReturnNative(0, "");
    kavro::ui::SetBackground(true);
    // The outcome reaches the UI thread while the application is in the background, and another
    // message is parked after it.
    ASSERT_TRUE(StepUntil([] {
        return kavro::foundation::BusyAppTasks() == 0 && UiThreadQueue::Instance().Size() == 0;
    }));
    m_pScene->CallbackMsg("전화번호를 정확히 입력하고 조회하세요.");
    Step();
    kavro::ui::SetBackground(false);
    kavro::ui::RunDeferredActions();
    Step();
    EXPECT_TRUE(BoxShows("버전체크 실패로\n프로그램을 종료합니다.")) << W().m_pMsgText->GetText();
    EXPECT_EQ(W().m_nOkAction, OK_QUIT);
    EXPECT_FALSE(W().m_NoTouchArea.pRoot->IsVisible()) << "input is not blocked any more";
    EXPECT_TRUE(kavro::app::VersionCheckAnswered());
}

TEST_F(UpdateTest, AnAllowedVersionShowsNothing) {
    StartUp();
    EXPECT_FALSE(W().m_MessageBox.pRoot->IsVisible());
    EXPECT_TRUE(kavro::app::VersionCheckAnswered());
}

TEST_F(UpdateTest, TheDownloadReachesOneHundredPercentAndGoesToTheHost) {
    Serve("1.0.1");
    m_pServer->SetPackageFault(Fault::kTrickle);  // many progress steps
    StartUp();
    EXPECT_TRUE(BoxShows("버전이 달라 업데이트를 해야합니다.\nAPK 파일을 다시 받으세요."));
    EXPECT_EQ(W().m_pMsgConfirmText->GetText(), "다운로드");
    Download();
    ASSERT_EQ(m_vtInstalled, std::vector<std::string>{kavro::app::PackagePath()});
    EXPECT_EQ(Installed(), m_package);
    EXPECT_TRUE(W().m_pMsgProgress->IsVisible());
    EXPECT_EQ(W().m_pMsgProgressText->GetText(), "100%");
    EXPECT_EQ(W().m_pMsgProgress->GetPercent(), 100.0f);
    EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
    const auto requests = m_pServer->Requests();
    EXPECT_EQ(requests.back(), "/crm/KAVRO_MOBILE_V3.1-release.apk.sha256");
}

TEST_F(UpdateTest, ANoLengthDownloadShowsZeroPercent) {
    EXPECT_EQ(kavro::app::DownloadPercent(5000, 0), 0);
    EXPECT_EQ(kavro::app::DownloadPercent(1, 3), 33);
    Serve("1.0.1");
    m_pServer->SetPackageFault(Fault::kNoLength);
    Download();
    EXPECT_EQ(W().m_pMsgProgressText->GetText(), "0%");
    EXPECT_EQ(m_vtInstalled.size(), 1u);  // the digest still vouches for it
    EXPECT_EQ(Installed(), m_package);
}

TEST_F(UpdateTest, ACutOrForgedPackageNeverReachesTheHost) {
    struct CCase {
        Fault fault;
        const char* code;
    };
    for (const CCase c :
         {CCase{Fault::kCutBody, "error code(2)"}, CCase{Fault::kWrongDigest, "error code(7)"}}) {
        Serve("1.0.1");
        m_pServer->SetPackageFault(c.fault);
        Download();
        EXPECT_TRUE(m_vtInstalled.empty()) << kavro::update::FaultName(c.fault);
        EXPECT_EQ(W().m_pMsgText->GetText().rfind(c.code, 0), 0u) << W().m_pMsgText->GetText();
        EXPECT_FALSE(fs::exists(kavro::app::PackagePath()));
        EXPECT_EQ(W().m_nOkAction, OK_QUIT);
        EXPECT_EQ(W().m_pMsgConfirmText->GetText(), "확인");
        EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
        EXPECT_NE(LogText().find(c.code), std::string::npos);
        // The next start begins from the same place.
        m_pScene->MessageBoxPopup(false, "", false);
    }
}

TEST_F(UpdateTest, AnOldPackageThatCannotBeDeletedStopsTheDownload) {
    Serve("1.0.1");
    // A non-empty folder in the package's place cannot be removed as a file.
    fs::create_directories(fs::path(kavro::app::PackagePath()) / "inside");
    StartUp();
    PressOk();
    EXPECT_TRUE(BoxShows(
        "기존 파일을 삭제하지 못하였습니다.\n파일을 삭제하고 다시 시도해 주세요.\n위치 : " +
        kavro::app::PackagePath()));
    EXPECT_EQ(W().m_nOkAction, OK_QUIT);
    EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
    EXPECT_NE(LogText().find("APK file is not deleted"), std::string::npos);
    EXPECT_TRUE(m_vtInstalled.empty());
    for (const auto& request : m_pServer->Requests()) {
        EXPECT_EQ(request.find("/crm/"), std::string::npos) << request;
    }
}

}  // namespace
}  // namespace kavro::ui::test
