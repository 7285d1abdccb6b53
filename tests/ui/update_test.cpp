// The start-up version check and the update download, against the embedded update server on
// 127.0.0.1: which version files allow the running version, what a failed check shows, that
// only a package something vouches for (its announced length, its published digest, or with a
// signing key its signature) reaches the host, and the download's bounds of size, space, time
// and redirects.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/package_digest.h"
#include "app/update_download.h"
#include "app/version_check.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/update_endpoints.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"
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
    // Three bounds work together: 2 s to connect, a stop once less than 1 byte a second has come
    // for 1 s, and 3 s for the whole transfer, which also ends one that keeps trickling.
    limits.nConnectTimeoutSeconds = 2;
    limits.nLowSpeedBytesPerSecond = 1;
    limits.nLowSpeedSeconds = 1;
    limits.nTotalTimeoutSeconds = 3;
    return limits;
}

using EvpKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A new Ed25519 key pair, as "openssl genpkey -algorithm ed25519" makes one.
EvpKey NewSigningKey() {
    // Key generation gives null on failure and the pointer then holds null, so callers test the
    // key before they use it.
    return EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
}

// The private key in PEM, as the server reads it.
void WritePrivateKey(EVP_PKEY* key, const fs::path& path) {
    // The file is closed when this goes out of scope at the function's end, so the key is complete
    // on disk before the server is started.
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new_file(path.c_str(), "w"), &BIO_free);
    // No cipher and no password are given, so the PEM is written unencrypted and can be read
    // without a prompt.
    ASSERT_TRUE(out && PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr,
                                                nullptr) == 1);
}

// The value of update_signing_key as an operator takes it: the line between the markers of
// "openssl pkey -pubout".
std::string PublicKeyLine(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || PEM_write_bio_PUBKEY(out.get(), key) != 1) {
        return {};
    }
    // BIO_get_mem_data points into the BIO's own buffer, which has no closing zero. The text is
    // therefore copied by its size while out is still alive.
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    std::istringstream pem(std::string(data, static_cast<size_t>(size)));
    std::string line;
    std::getline(pem, line);  // -----BEGIN PUBLIC KEY-----
    // One line holds the whole key: an Ed25519 public key takes 44 bytes in this form, 60
    // characters in Base64, and PEM breaks lines at 64.
    std::getline(pem, line);
    return line;
}

TEST(PackageVerdict, TheLengthAndTheDigestVouchForThePackage) {
    using kavro::app::CDigestAnswer;
    using Kind = CDigestAnswer::EKind;
    // 64 characters like a real SHA-256 in hex, with letters in it, so that the upper-case copy
    // below really differs.
    const std::string sha = std::string(32, 'a') + std::string(32, '7');
    std::string upper = sha;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct CCase {
        // The length the server gave for the package, 0 if it gave none. Then only a published
        // digest can vouch for the file.
        int64_t announced;
        int64_t size;
        CDigestAnswer answer;
        // The hash of the received file. The empty one is the case where no hash could be made,
        // which is refused even though the length fits.
        std::string fileSha;
        int code;
    };
    // A wrong length is refused first, even with a matching digest (1001 of 1000 bytes). A digest
    // may be followed by a file name and may be in upper case, but "not published" and "not
    // available" differ: the first lets a right length decide, the second refuses the package.
    const CCase cases[] = {
        {1000, 1000, {Kind::kNotPublished, ""}, sha, 0},
        {1000, 999, {Kind::kNotPublished, ""}, sha, kavro::app::kPackageIncomplete},
        {1000, 1001, {Kind::kPublished, sha}, sha, kavro::app::kPackageIncomplete},
        {0, 500, {Kind::kNotPublished, ""}, sha, kavro::app::kPackageUnverified},
        {0, 500, {Kind::kPublished, sha + "  KAVRO_MOBILE_V3.1-release.apk\n"}, sha, 0},
        {0, 500, {Kind::kPublished, upper + "\n"}, sha, 0},
        {1000,
         1000,
         {Kind::kPublished, sha},
         std::string(64, 'b'),
         kavro::app::kPackageDigestMismatch},
        {1000, 1000, {Kind::kPublished, sha + "x"}, sha, kavro::app::kPackageDigestUnavailable},
        {1000,
         1000,
         {Kind::kPublished, "<html>not found</html>"},
         sha,
         kavro::app::kPackageDigestUnavailable},
        {1000, 1000, {Kind::kPublished, sha}, "", kavro::app::kPackageDigestUnavailable},
        {1000,
         1000,
         {Kind::kUnavailable, "HTTP status 500"},
         sha,
         kavro::app::kPackageDigestUnavailable},
        {0,
         500,
         {Kind::kUnavailable, "Empty reply from server"},
         sha,
         kavro::app::kPackageDigestUnavailable},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.announced) + " / " + std::to_string(c.size) + " / " +
                     c.answer.strText);
        // The hash is passed as a function, so the judge decides whether and when the file has to
        // be hashed.
        const auto verdict =
            kavro::app::JudgeByDigest(c.announced, c.size, c.answer, [&c] { return c.fileSha; });
        EXPECT_EQ(verdict.nCode, c.code) << verdict.strWhat;
        // The verdict carries a reason exactly when it refuses.
        EXPECT_EQ(verdict.strWhat.empty(), c.code == 0) << verdict.strWhat;
    }
}

TEST(VersionList, EntriesAreCutTrimmedAndFiltered) {
    struct CCase {
        const char* body;
        std::vector<std::string> versions;
    };
    const std::string forty(38, '7');
    // Commas separate the entries, also across lines. Within one entry the text after the first
    // line end is dropped: "1.0.1\r\n1.0.9" gives 1.0.1, and 1.0.9 is lost. An entry without a
    // dot, or with one in front, does not count.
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

// Runs the real version check and download against a local server in a temporary folder.
// BeforeScene builds the folder, package, key and server, and SetUp then puts the real functions
// in the scene's hooks. Most tests choose a version list and a fault, then go through StartUp or
// Download. Endpoints, options and the update port are shared by the whole program, so TearDown
// puts them back.
class UpdateTest : public SceneTest {
  protected:
    void BeforeScene() override {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/kavro-update-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
        fs::create_directories(m_root / "serve");
        fs::create_directories(m_root / "apk");
        SetHostConfigValue("APK_DIR", (m_root / "apk").string());
        // This version is in the list served below, so without further steps the check allows it.
        // Tests that want the update prompt serve "1.0.1" alone.
        SetHostConfigValue("APP_VERSION_NAME", "1.0.2");
        // A fixed seed gives the same 307200 bytes in each run, so a failure can be repeated.
        std::mt19937 random(7);
        m_package.resize(300 * 1024);
        for (char& c : m_package)
            c = static_cast<char>(random());
        // The stream is a temporary and is closed at the end of the statement, so the package is
        // complete before the server can send it.
        std::ofstream(m_root / "serve" / kPackageFileName, std::ios::binary) << m_package;
        Serve("1.0.1, 1.0.2");
        ASSERT_TRUE(m_signingKey);
        WritePrivateKey(m_signingKey.get(), m_root / "signing.pem");

        kavro::update::UpdateServerOptions options;
        options.strFolder = (m_root / "serve").string();
        options.strSigningKeyFile = (m_root / "signing.pem").string();
        // A trickled package goes out in 10 pieces (307200 / 32768 = 9.4) with 5 ms between them:
        // many progress steps, and still a fast test.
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
        // The download gets no bound on its total time. A stalled one is ended by the low-speed
        // bound, and a slow one by the average rate where a test sets it.
        kavro::app::UpdateDownloadOptions().limits.nTotalTimeoutSeconds = 0;
        // Stands in for the host's installer and records the path. It holds this fixture's
        // address, so TearDown has to take it out again.
        kavro::app::UpdatePort().Install(
            {[this](const std::string& path) { m_vtInstalled.push_back(path); }});
    }
    void SetUp() override {
        SceneTest::SetUp();
        // Done after SceneTest::SetUp and as an amendment, so the scene's other hooks stay as the
        // base fixture left them.
        SceneHooks().Amend([](CSceneHooks& hooks) {
            hooks.CheckUpdate = &kavro::app::CheckUpdate;
            hooks.GetApk = &kavro::app::GetApk;
        });
    }
    void TearDown() override {
        // Tasks still running use the server and this fixture, so they have to end before anything
        // below is taken down.
        EXPECT_TRUE(StepUntil([] { return kavro::foundation::BusyAppTasks() == 0; }));
        kavro::app::StopUpdateDownload();
        m_pServer.reset();
        kavro::app::UpdatePort().Uninstall();
        // These options outlive the fixture. Left as they are, the short bounds of one test would
        // apply to the next.
        kavro::app::VersionCheckOptions() = {};
        kavro::app::UpdateDownloadOptions() = {};
        ResetUpdateEndpoints();
        SetHostConfigValue("APK_DIR", "");
        SceneTest::TearDown();
        std::error_code ignored;
        // A folder without write permission keeps its entries from being deleted, so the rights
        // come back first. The error code keeps a failed clean-up from throwing.
        fs::permissions(m_root / "apk", fs::perms::owner_all, ignored);
        fs::remove_all(m_root, ignored);
    }
    void Serve(const std::string& versions) {
        // Opening the file empties it, so each call replaces the whole list. Tables call this
        // between requests while the server runs.
        std::ofstream(m_root / "serve" / "version.htm", std::ios::binary) << versions;
    }
    static bool StepUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The condition is asked before the first step, so something already true costs no frame.
        // The short sleep gives the worker threads time to get on.
        while (!done()) {
            // Asked once more at the deadline, since a worker may have finished after the test in
            // the loop's head.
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
        // All three are needed: a finished task may still have its answer in the queue, and the
        // touch block goes only when the scene has taken that answer.
        ASSERT_TRUE(StepUntil([this] {
            return kavro::foundation::BusyAppTasks() == 0 &&
                   UiThreadQueue::Instance().Size() == 0 && !W().m_NoTouchArea.pRoot->IsVisible();
        }));
    }
    bool BoxShows(const std::string& text) {
        return W().m_MessageBox.pRoot->IsVisible() && W().m_pMsgText->GetText() == text;
    }
    void PressOk() {
        kavro::ui::CSceneProbe::touchEvent(*m_pScene, W().m_pMsgConfirm,
                                           Widget::TouchEventType::kEnded);
    }
    // Ok pressed on the update prompt; waits until the download has ended either way.
    void Download() {
        // Each download starts with its own version check, so the version list and the faults have
        // to be set before this call.
        StartUp();
        // Without the prompt, OK would start no download and the wait below would run into its
        // timeout. A failed assertion leaves this function only, not the calling test.
        ASSERT_EQ(W().m_nOkAction, OK_DOWNLOAD);
        PressOk();
        // Closed at once, so a second press cannot start another download.
        EXPECT_FALSE(W().m_pMsgConfirm->IsTouchEnabled());
        // A download ends in one of two visible ways: the host gets a path, or the box text begins
        // with "error code".
        ASSERT_TRUE(StepUntil([this] {
            return !m_vtInstalled.empty() || W().m_pMsgText->GetText().rfind("error code", 0) == 0;
        }));
        // The result can be seen before the task is over. Waiting for it keeps the file checks and
        // the next case apart from its last steps.
        ASSERT_TRUE(StepUntil([] { return kavro::foundation::BusyAppTasks() == 0; }));
    }
    // Back to the update prompt's start, for the next case of a table.
    void Again() {
        // The signing key, the size bound and the served version list are left alone, so a table
        // that changes them sets them anew in each case.
        m_pScene->MessageBoxPopup(false, "", false);
        m_vtInstalled.clear();
        std::error_code ignored;
        fs::remove(kavro::app::PackagePath(), ignored);
        m_pServer->SetPackageFault(Fault::kNone);
        m_pServer->SetDigestFault(Fault::kNone);
        m_pServer->SetSignatureFault(Fault::kNone);
    }
    // The download ended in the error box that starts with prefix, nothing installed or left.
    void ExpectRefused(const std::string& prefix) {
        EXPECT_TRUE(m_vtInstalled.empty());
        EXPECT_EQ(W().m_pMsgText->GetText().rfind(prefix, 0), 0u) << W().m_pMsgText->GetText();
        EXPECT_FALSE(fs::exists(kavro::app::PackagePath()));
        EXPECT_FALSE(fs::exists(kavro::app::PackagePath() + ".part"));
        // After a refusal OK ends the program, and it must take touches again because the download
        // had closed it.
        EXPECT_EQ(W().m_nOkAction, OK_QUIT);
        EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
    }
    void ExpectInstalled() {
        // Compares the whole list: exactly one hand-over, with the final path and not the .part
        // file.
        ASSERT_EQ(m_vtInstalled, std::vector<std::string>{kavro::app::PackagePath()})
            << W().m_pMsgText->GetText();
        EXPECT_EQ(Installed(), m_package);
    }
    std::string Installed() const {
        std::ifstream in(kavro::app::PackagePath(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        return data.str();
    }

    fs::path m_root;
    // Made with the object itself, so it exists before BeforeScene tests it and writes it out.
    EvpKey m_signingKey = NewSigningKey();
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
    // The running version must equal an entry that ParseVersionList keeps. "102" is refused
    // although the file contains it, because the filter drops it, and the first 10 characters of a
    // longer entry are not enough.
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
        // Calls the fetch and the decision directly, without the scene, so each row tests just
        // these two. The file is served anew for every row.
        const auto fetch =
            kavro::app::GetCurlData(m_pServer->VersionUrl(), kavro::app::VersionCheckOptions());
        ASSERT_TRUE(fetch.bOk) << fetch.strError;
        EXPECT_EQ(kavro::app::DecideVersion(fetch, c.running), c.outcome)
            << c.body << " / " << c.running;
    }
}

TEST_F(UpdateTest, OnlyAWholeHttp200AnswerIsAVersionList) {
    for (Fault fault :
         {Fault::kNotFound, Fault::kStall, Fault::kCutBody, Fault::kServerError, Fault::kDrop}) {
        m_pServer->SetVersionFault(fault);
        const auto started = std::chrono::steady_clock::now();
        const auto fetch =
            kavro::app::GetCurlData(m_pServer->VersionUrl(), kavro::app::VersionCheckOptions());
        EXPECT_FALSE(fetch.bOk) << kavro::update::FaultName(fault);
        // A failed fetch is kept apart from an unlisted version: an unreachable server must not
        // lead to an update prompt.
        EXPECT_EQ(kavro::app::DecideVersion(fetch, "1.0.2"), VersionOutcome::kFailed);
        // The 3 s total bound ends even the stalled answer. 10 s leaves room for a slow machine
        // and still catches a missing bound.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    }
}

TEST_F(UpdateTest, AFailedCheckTellsTheAgentAndOkEndsTheProgram) {
    m_pServer->SetVersionFault(Fault::kNotFound);
    StartUp();
    EXPECT_TRUE(BoxShows("버전체크 실패로\n프로그램을 종료합니다."));
    EXPECT_EQ(W().m_nOkAction, OK_QUIT);
    // One button: the agent has no way to go on without the check.
    EXPECT_FALSE(W().m_pMsgCancel->IsVisible());
}

TEST_F(UpdateTest, AMessageParkedInTheBackgroundNeverReplacesTheChecksOutcome) {
    m_pServer->SetVersionFault(Fault::kNotFound);
    // The outcome reaches the UI thread while the application is in the background (set before
    // the check starts, so however fast the check is), and another message is parked after it.
    kavro::ui::SetBackground(true);
    m_pScene->ReturnNative(0, "");
    // Waits until the outcome itself is parked, so the message below surely comes second. Sent
    // earlier, it would not test the replacing.
    ASSERT_TRUE(StepUntil([] { return kavro::ui::HasDeferred(g_pVersionCheckFunction); }));
    m_pScene->CallbackMsg("전화번호를 정확히 입력하고 조회하세요.");
    Step();
    kavro::ui::SetBackground(false);
    // The outcome runs from here, after the return to the foreground, and has to win over the
    // later message: its OK ends the program, while an ordinary message would let the agent
    // continue unchecked.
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
    // Looks at the prompt by itself. Download below goes through the start-up a second time and
    // gets the same prompt.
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
    // The digest is asked for after the package, so its path is the last request.
    const auto requests = m_pServer->Requests();
    EXPECT_EQ(requests.back(), "/crm/KAVRO_MOBILE_V3.1-release.apk.sha256");
}

TEST_F(UpdateTest, ANoLengthDownloadShowsZeroPercent) {
    // A total of 0 means that the length is unknown. It gives 0 percent instead of a division by
    // zero.
    EXPECT_EQ(kavro::app::DownloadPercent(5000, 0), 0);
    EXPECT_EQ(kavro::app::DownloadPercent(1, 3), 33);
    Serve("1.0.1");
    m_pServer->SetPackageFault(Fault::kNoLength);
    Download();
    // The display never leaves 0 although all bytes arrive, since without a length there is
    // nothing to measure them against.
    EXPECT_EQ(W().m_pMsgProgressText->GetText(), "0%");
    EXPECT_EQ(m_vtInstalled.size(), 1u);  // the digest still vouches for it
    EXPECT_EQ(Installed(), m_package);
}

TEST_F(UpdateTest, ACutOrForgedPackageNeverReachesTheHost) {
    struct CCase {
        Fault package;
        Fault digest;
        const char* code;
    };
    // The two ways of being wrong end in different codes: a body shorter than its announced length
    // fails as a transfer (2), while a complete body with the wrong digest fails in the check
    // after it (7).
    for (const CCase c : {CCase{Fault::kCutBody, Fault::kNone, "error code(2)"},
                          CCase{Fault::kNone, Fault::kWrong, "error code(7)"}}) {
        Serve("1.0.1");
        m_pServer->SetPackageFault(c.package);
        m_pServer->SetDigestFault(c.digest);
        Download();
        EXPECT_TRUE(m_vtInstalled.empty()) << kavro::update::FaultName(c.package);
        EXPECT_EQ(W().m_pMsgText->GetText().rfind(c.code, 0), 0u) << W().m_pMsgText->GetText();
        EXPECT_FALSE(fs::exists(kavro::app::PackagePath()));
        EXPECT_EQ(W().m_nOkAction, OK_QUIT);
        EXPECT_EQ(W().m_pMsgConfirmText->GetText(), "확인");
        EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
        // The code is also in the log, so a refusal can be traced after the program has ended.
        EXPECT_NE(LogText().find(c.code), std::string::npos);
        // The next start begins from the same place.
        m_pScene->MessageBoxPopup(false, "", false);
    }
}

// Without a signing key: the announced length and the published digest, each as far as the
// server gives it; a package nothing vouches for is refused.
TEST_F(UpdateTest, OnlyAPackageItsLengthOrDigestVouchesForIsInstalled) {
    struct CCase {
        Fault package;
        Fault digest;
        const char* refusal;  // nullptr: installed
    };
    // A digest that is not found counts as not published, and the length may decide alone. A
    // server error or a dropped connection leaves the question open and refuses even a package of
    // the right length. A cut body without a length is noticed by its digest (7) or, without one,
    // refused as unverified (9).
    const CCase cases[] = {
        {Fault::kNone, Fault::kNotFound, nullptr},   // the whole announced length came
        {Fault::kNoLength, Fault::kNone, nullptr},   // the digest vouches
        {Fault::kNone, Fault::kUppercase, nullptr},  // sha256sum -b | tr a-f A-F
        {Fault::kCutNoLength, Fault::kNotFound,
         "error code(9)\nerror codeInternal(0)\nerror msg(package length not announced and no "
         "digest published: it may be cut)"},
        {Fault::kNoLength, Fault::kNotFound, "error code(9)"},
        {Fault::kCutNoLength, Fault::kNone, "error code(7)"},
        {Fault::kNone, Fault::kServerError,
         "error code(8)\nerror codeInternal(0)\nerror msg(package digest not available: HTTP "
         "status 500)"},
        {Fault::kNone, Fault::kDrop, "error code(8)"},
        {Fault::kNoLength, Fault::kDrop, "error code(8)"},
    };
    Serve("1.0.1");
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(kavro::update::FaultName(c.package)) + " / " +
                     kavro::update::FaultName(c.digest));
        m_pServer->SetPackageFault(c.package);
        m_pServer->SetDigestFault(c.digest);
        Download();
        if (c.refusal == nullptr) {
            ExpectInstalled();
        } else {
            ExpectRefused(c.refusal);
        }
        Again();
    }
}

// With update_signing_key: the signature at the package URL + ".sig" decides, whatever the
// length and the digest say; without the key the signature is not looked at.
TEST_F(UpdateTest, WithASigningKeyOnlyASignedPackageIsInstalled) {
    // A valid key of the same kind that the server does not sign with, so the refusal comes from
    // the signature and not from a malformed key.
    const EvpKey otherKey = NewSigningKey();
    ASSERT_TRUE(otherKey);
    struct CCase {
        std::string key;  // update_signing_key
        Fault package;
        Fault digest;
        Fault signature;
        const char* refusal;  // nullptr: installed
    };
    const std::string key = PublicKeyLine(m_signingKey.get());
    // Makes sure that PublicKeyLine took the key line and not a PEM marker, before the table
    // relies on it.
    ASSERT_EQ(key.rfind("MCowBQYDK2VwAyEA", 0), 0u) << key;
    // With a key, a wrong digest or a missing length changes nothing, and a missing signature
    // refuses a package that is otherwise whole. A cut package fails as 11, because the signature
    // covers all of its bytes. The last row has no key, so its wrong signature goes unnoticed.
    const CCase cases[] = {
        {key, Fault::kNone, Fault::kNone, Fault::kNone, nullptr},
        {key, Fault::kNoLength, Fault::kNotFound, Fault::kNone, nullptr},
        {key, Fault::kNone, Fault::kWrong, Fault::kNone, nullptr},
        {key, Fault::kNone, Fault::kNone, Fault::kNotFound,
         "error code(10)\nerror codeInternal(0)\nerror msg(package signature not available: HTTP "
         "status 404)"},
        {key, Fault::kNone, Fault::kNone, Fault::kServerError, "error code(10)"},
        {key, Fault::kNone, Fault::kNone, Fault::kDrop, "error code(10)"},
        {key, Fault::kNone, Fault::kNone, Fault::kWrong,
         "error code(11)\nerror codeInternal(0)\nerror msg(package signature refused: the "
         "signature is not the signing key's signature of this package)"},
        {PublicKeyLine(otherKey.get()), Fault::kNone, Fault::kNone, Fault::kNone, "error code(11)"},
        {key, Fault::kCutNoLength, Fault::kNotFound, Fault::kNone, "error code(11)"},
        {"", Fault::kNone, Fault::kNone, Fault::kWrong, nullptr},
    };
    Serve("1.0.1");
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.key + " / " + kavro::update::FaultName(c.package) + " / " +
                     kavro::update::FaultName(c.digest) + " / " +
                     kavro::update::FaultName(c.signature));
        std::string error;
        // The empty value in the last row switches the signature check off again after the rows
        // with a key.
        ASSERT_TRUE(SetUpdateSetting(kUpdateSigningKeyKey, c.key, &error)) << error;
        m_pServer->SetPackageFault(c.package);
        m_pServer->SetDigestFault(c.digest);
        m_pServer->SetSignatureFault(c.signature);
        // The server's list of requests grows over all rows, so the length before the download
        // marks where this row's requests begin.
        const size_t before = m_pServer->Requests().size();
        Download();
        if (c.refusal == nullptr) {
            ExpectInstalled();
        } else {
            ExpectRefused(c.refusal);
        }
        const auto requests = m_pServer->Requests();
        const std::vector<std::string> asked(requests.begin() + static_cast<long>(before),
                                             requests.end());
        const auto askedFor = [&asked](const std::string& suffix) {
            return std::count(asked.begin(), asked.end(), std::string(kPackagePath) + suffix);
        };
        // One proof is fetched, not both: with a key the .sig once and no .sha256, without a key
        // the other way round. This holds for refused packages as well.
        EXPECT_EQ(askedFor(".sig"), c.key.empty() ? 0 : 1);
        EXPECT_EQ(askedFor(".sha256"), c.key.empty() ? 1 : 0);
        Again();
    }
}

TEST_F(UpdateTest, TheDownloadKeepsToItsSizeSpaceTimeAndHost) {
    const std::string size = std::to_string(m_package.size());
    const std::string port = std::to_string(m_pServer->Port());
    struct CCase {
        const char* what;
        std::string maxBytes;  // update_max_bytes, empty for the default
        Fault package;
        int64_t hugeLength;
        std::string refusal;  // empty: installed
    };
    // The bound is inclusive: 307200 bytes pass at 307200 and fail at 307199. Without a setting it
    // is 536870912, which 2 GiB exceeds. The disk row raises it to 2^62, so that the announced
    // 2^60 bytes pass the size check and the free space has to refuse them.
    const CCase cases[] = {
        {"a package of exactly the bound", size, Fault::kNone, 0, ""},
        {"a length over the bound", std::to_string(m_package.size() - 1), Fault::kNone, 0,
         "error code(2)\nerror codeInternal(63)\nerror msg(body larger than the bound of " +
             std::to_string(m_package.size() - 1) + " bytes (announced " + size + "))"},
        {"a body without a length over the bound", "100000", Fault::kNoLength, 0,
         "error code(2)\nerror codeInternal(63)\nerror msg(body larger than the bound of 100000 "
         "bytes)"},
        // Refused as soon as the length is announced: what follows would hold the download.
        {"2 GiB announced", "", Fault::kHugeLength, int64_t{2} << 30,
         "error code(2)\nerror codeInternal(63)\nerror msg(body larger than the bound of "
         "536870912 bytes (announced 2147483648))"},
        {"more than the disk holds", "4611686018427387904", Fault::kHugeLength, int64_t{1} << 60,
         "error code(4)\nerror codeInternal(28)\nerror msg(not enough free space for " +
             kavro::app::PackagePath() + ".part: 1152921504606846976 bytes announced, "},
        {"4 bytes a second", "", Fault::kSlow, 0,
         "error code(2)\nerror codeInternal(28)\nerror "
         "msg(transfer too slow: "},
        {"a redirect to another name of the host", "", Fault::kRedirectHost, 0,
         "error code(3)\nerror codeInternal(302)\nerror msg(HTTP status 302: redirect to another "
         "host refused (localhost:" +
             port + "))"},
        {"a redirect to another port", "", Fault::kRedirectPort, 0,
         "error code(3)\nerror codeInternal(302)\nerror msg(HTTP status 302: redirect to another "
         "port refused (127.0.0.1:"},
        {"a redirect on the same host and port", "", Fault::kRedirectSame, 0, ""},
    };
    // A trickle of 4 bytes a second stays above the stall floor (1 byte a second for 5 s here):
    // only the average rate ends it.
    kavro::app::UpdateDownloadOptions().limits.nLowSpeedSeconds = 5;
    // Far above the 4 bytes a second of the slow row and far below what a local server delivers,
    // so no other row is touched. After 1 s of grace the average is judged.
    kavro::app::UpdateDownloadOptions().nMinAverageBytesPerSecond = 4096;
    kavro::app::UpdateDownloadOptions().nAverageGraceSeconds = 1;
    Serve("1.0.1");
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // An empty value brings back the default bound, so a row does not inherit the one before
        // it.
        ASSERT_TRUE(SetUpdateSetting(kUpdateMaxBytesKey, c.maxBytes, &error)) << error;
        m_pServer->SetPackageFault(c.package);
        m_pServer->SetHugeLength(c.hugeLength);
        Download();
        if (c.refusal.empty()) {
            ExpectInstalled();
        } else {
            // The refusals are compared as beginnings, because some texts end in figures that
            // differ between runs, such as the free space or the measured speed.
            ExpectRefused(c.refusal);
        }
        Again();
    }
}

TEST_F(UpdateTest, AnOldPackageThatCannotBeDeletedStopsTheDownload) {
    Serve("1.0.1");
    // A non-empty folder in the package's place cannot be removed as a file.
    fs::create_directories(fs::path(kavro::app::PackagePath()) / "inside");
    StartUp();
    // Download is not used here: it waits for an installed package or a text starting with "error
    // code", and this case gives neither.
    PressOk();
    // No step lies between the press and this check: the old file is dealt with on the UI thread
    // during the press, before any transfer starts.
    EXPECT_TRUE(BoxShows(
        "기존 파일을 삭제하지 못하였습니다.\n파일을 삭제하고 다시 시도해 주세요.\n위치 : " +
        kavro::app::PackagePath()));
    EXPECT_EQ(W().m_nOkAction, OK_QUIT);
    EXPECT_TRUE(W().m_pMsgConfirm->IsTouchEnabled());
    EXPECT_NE(LogText().find("APK file is not deleted"), std::string::npos);
    EXPECT_TRUE(m_vtInstalled.empty());
    // The package and its digest lie under /crm/, so the version file is all that was asked for
    // and the download never began.
    for (const auto& request : m_pServer->Requests()) {
        EXPECT_EQ(request.find("/crm/"), std::string::npos) << request;
    }
}

}  // namespace
}  // namespace kavro::ui::test
