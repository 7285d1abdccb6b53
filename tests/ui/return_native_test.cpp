// The host's permission answer (InitNativeApp -> ReturnNative): the device information panel
// and the version check on success, the closing message boxes on the refusals.
#include "engine/director.h"
#include "foundation/host_config.h"
#include "host/entry_handlers.h"
#include "scene_fixture.h"
#include "ui/scene_hooks.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

using ReturnNativeTest = SceneTest;

// Hands the scene the host's permission answers, each a type number with a text, and checks the
// reaction. Type 0 fills the device panel from the host configuration and calls the CheckUpdate
// hook; the refusals open a one-button box whose OK requests the end of the program; any other
// type leaves only a log line. The hook is replaced by a lambda that records its calls, so no real
// version check starts.
TEST_F(ReturnNativeTest, GrantedPermissionsFillTheDevicePanelAndStartTheVersionCheck) {
    std::vector<bool> checks;
    CSceneHooks hooks;
    hooks.CheckUpdate = [&checks](CUpdateScreens, bool popup) { checks.push_back(popup); };
    SceneHooks().Install(hooks);
    // Set before the answer arrives, because the panel is filled while the answer is handled.
    SetHostConfigValue("DEVICE_NAME", "SM-G991N");
    SetHostConfigValue("OS_VERSION", "13");
    SetHostConfigValue("PHONE_NUMBER", "0212345678");

    // Through the handler the scene registered for the host entry point.
    ASSERT_TRUE(kavro::host::RunReturnNative(0, ""));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[0]->GetText(), "SM-G991N");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[1]->GetText(), "13");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[2]->GetText(), "02-1234-5678");
    // Exactly one check, with the popup flag set.
    EXPECT_EQ(checks, std::vector<bool>{true});
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    const std::string log = LogText();
    EXPECT_NE(log.find("ReturnNative Type (0) ()"), std::string::npos);
    EXPECT_NE(log.find("App Start"), std::string::npos);
}

TEST_F(ReturnNativeTest, RefusalsShowAMessageWhoseOkEndsTheProgram) {
    struct Case {
        int type;
        const char* text;
        const char* message;
    };
    // Only type 1 puts the host's text into its message, in brackets on the first line.
    const std::vector<Case> cases{
        {1, "CAMERA", "(CAMERA)\n권한으로 인해 앱을 종료합니다."},
        {2, "", "전화번호를 읽을 권한이 없어\n 앱을 종료합니다."},
        {3, "", "전화 권한이 없어\n앱을 종료합니다."},
        {98, "", "프로그램에 필요한 경로를\n만들지 못했습니다."},
        {99, "",
         "녹음 파일 경로를\n찾을 수 없습니다.\n지원이 되지 않는 단말기 이거나\n프로그램 시작 전에 "
         "통화를\n하여 수동녹음을 해 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Reset for each case, so OK_QUIT must come from the refusal under test and not from the
        // one before.
        SceneWidgets(*m_pScene).m_nOkAction = kavro_mobile::OK_CLOSE;
        m_pScene->MessageBoxPopup(false, "", true);
        m_pScene->ReturnNative(c.type, c.text);
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), c.message);
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_QUIT);
    }
    // Showing the refusals must not end anything; the request comes with the touch on OK.
    EXPECT_FALSE(Director::Instance().IsEndRequested());
    m_pScene->touchEvent(SceneWidgets(*m_pScene).m_pMsgConfirm, Widget::TouchEventType::kEnded);
    EXPECT_TRUE(Director::Instance().IsEndRequested());
}

TEST_F(ReturnNativeTest, AnUnknownTypeOnlyWritesTheLogLine) {
    int checks = 0;
    CSceneHooks hooks;
    hooks.CheckUpdate = [&checks](CUpdateScreens, bool) { ++checks; };
    SceneHooks().Install(hooks);
    // The text looks like a format string and must reach the log unchanged, as data.
    m_pScene->ReturnNative(5, "%s%d");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_EQ(checks, 0);
    EXPECT_NE(LogText().find("ReturnNative Type (5) (%s%d)"), std::string::npos);
}

}  // namespace
}  // namespace kavro::ui::test
