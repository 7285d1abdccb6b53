// Start-up of the main scene: which screens show, the option values of a fresh installation
// and of a used one, the edit boxes made by code, and layout faults that stop the start-up.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/settings_store.h"
#include "engine/surface.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/server_env.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

using StartupTest = SceneTest;

// The comparison includes the order: the background is the earlier child, the login screen the
// later one.
TEST_F(StartupTest, OnlyBackgroundAndLoginAreVisible) {
    std::vector<Node*> visible;
    for (Node* child : m_pScene->GetChildren()) {
        if (child->IsVisible()) {
            visible.push_back(child);
        }
    }
    EXPECT_EQ(visible, (std::vector<Node*>{SceneWidgets(*m_pScene).m_pBackground,
                                           SceneWidgets(*m_pScene).m_Login.pRoot}));
    EXPECT_EQ(m_pScene->GetChildrenCount(), 17u);  // background and sixteen layouts
    // Creating the scene also publishes it through this global; a failed start must leave it null,
    // as the layout fault test checks.
    EXPECT_EQ(g_pKavroMobile, m_pScene);

    auto* background = dynamic_cast<ImageView*>(SceneWidgets(*m_pScene).m_pBackground);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetTag(), 0);
    EXPECT_EQ(background->GetContentSize(), Size(720, 1280));
    EXPECT_EQ(background->GetColor(), Color3B(25, 25, 25));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_NoTouchArea.pPanel->GetGlobalZOrder(), 10000.0f);
    // An empty device version leaves the layout's own text.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtVersion->GetText(), "V3.1");
}

// The numbers rank the screens that can be open together: the message box (5) stands above the
// list popup (4), and the loading screen (6) above both. A new screen needs a value that fits this
// ranking.
TEST_F(StartupTest, ScreensTakeTheirLocalZOrders) {
    const std::vector<std::pair<kavro_mobile::CScreen*, int>> screens{
        {&SceneWidgets(*m_pScene).m_ListData, 1},
        {&SceneWidgets(*m_pScene).m_SelectPreviewData, 2},
        {&SceneWidgets(*m_pScene).m_ListPopup, 4},
        {&SceneWidgets(*m_pScene).m_CallAgain, 2},
        {&SceneWidgets(*m_pScene).m_ExitAndLogoutPopup, 3},
        {&SceneWidgets(*m_pScene).m_CallCompleted, 2},
        {&SceneWidgets(*m_pScene).m_MessageBox, 5},
        {&SceneWidgets(*m_pScene).m_Loading, 6},
        {&SceneWidgets(*m_pScene).m_OptionPopup, 2},
        {&SceneWidgets(*m_pScene).m_InOption, 4},
        {&SceneWidgets(*m_pScene).m_EraseRecord, 3},
        {&SceneWidgets(*m_pScene).m_Lobby, 0},
    };
    for (const auto& [screen, z] : screens) {
        EXPECT_EQ(screen->pRoot->GetLocalZOrder(), z) << screen->pRoot->GetName();
        EXPECT_EQ(screen->pPanel->GetTag(), 0);
    }
    // The loading animation is loaded at start-up but must not run before it is needed.
    ASSERT_NE(SceneWidgets(*m_pScene).m_pLoadingAction, nullptr);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pLoadingAction->IsPlaying());
}

// The fixture has cleared the store and this test seeds nothing, so each value is the default used
// for an absent key. Options are checked in the global and in the control that shows it, since the
// two are separate copies; the 15 appears a third time as the text "15%".
TEST_F(StartupTest, FreshInstallationStartsWithTheDefaultOptions) {
    EXPECT_TRUE(g_bAlarm);
    EXPECT_FALSE(g_bUseData);
    EXPECT_FALSE(g_bInbound);
    EXPECT_TRUE(g_bAlarmDisk);
    EXPECT_FALSE(g_bIsTwoNumber);
    EXPECT_FALSE(g_bIsAutoCall);
    EXPECT_EQ(g_nFreeDiskSpace, 15);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pChkAlarm->IsSelected());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkUseData->IsSelected());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkInbound->IsSelected());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pChkAlarmDisk->IsSelected());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkTwoNumber->IsSelected());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkAutoCall->IsSelected());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskSlider->GetPercent(), 15);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskText->GetText(), "15%");
    for (EditBox* box : SceneWidgets(*m_pScene).m_vtLoginEdit) {
        EXPECT_EQ(box->GetText(), "");
    }
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pServerIPEdit->GetText(), "");
}

TEST_F(StartupTest, TextModelsAndFormsStartSized) {
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoText, std::vector<std::string>(6));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultValue.size(), 5u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText.size(), 4u);  // the rows of the shipped lobby
    EXPECT_EQ(kavro::ui::CSceneProbe::CountRows(*m_pScene), 4u);
    EXPECT_GE(SceneWidgets(*m_pScene).m_vtColumnX.size(), 9u);
    const std::string today = CMyTime().GetDateSeqYMD();
    ASSERT_EQ(SceneWidgets(*m_pScene).m_vtCallAgainEdit.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallAgainEdit[i]->GetText(), i < 2 ? today : "") << i;
    }
    for (EditBox* box : SceneWidgets(*m_pScene).m_vtCompletedDateEdit) {
        EXPECT_EQ(box->GetText(), today);
    }
}

// By now SetUp has created the scene, run it and stepped one frame; together these must ask the
// host exactly once. The count comes from the callback the fixture installed.
TEST_F(StartupTest, PermissionsAreCheckedOnceTheSceneIsShown) {
    EXPECT_EQ(m_nPermissionChecks, 1);
}

TEST_F(StartupTest, EditBoxesHaveTheirSizesLengthsAndKeyboards) {
    using Mode = EditBox::InputMode;
    struct Case {
        int tag;
        Size size;
        Vec2 position;
        int maxLength;
        Mode mode;
        Vec2 anchor;
        const char* placeholder;
    };
    const Vec2 corner(0, 0);
    // Positions count from the parent, and most boxes are anchored at their lower left corner: tag
    // 1050 covers x from 10 to 292. Tag 12050 is anchored at its centre, so 56 units around 30
    // cover 2 to 58.
    const std::vector<Case> cases{
        {50, {300, 80}, {260, 830}, 10, Mode::kSingleLine, corner, "ID를 입력하세요."},
        {51, {300, 80}, {250, 744}, 10, Mode::kNumeric, corner, "서비스 ID를 입력하세요."},
        {53, {300, 80}, {250, 572}, 10, Mode::kSingleLine, corner, "비밀번호를 입력하세요."},
        {1050, {282, 56}, {10, 2}, 15, Mode::kNumeric, corner, ""},
        {1052, {458, 56}, {10, 2}, 30, Mode::kSingleLine, corner, ""},
        {1055, {602, 208}, {10, 2}, 100, Mode::kAny, corner, ""},
        {5052, {404, 56}, {10, 2}, 18, Mode::kNumeric, corner, ""},
        {5056, {404, 56}, {10, 2}, 100, Mode::kSingleLine, corner, ""},
        {6051, {170, 56}, {10, 2}, 8, Mode::kNumeric, corner, ""},
        {7050, {314, 56}, {10, 2}, 18, Mode::kNumeric, corner, ""},
        {10050, {240, 56}, {0, 2}, 50, Mode::kSingleLine, corner, ""},
        {11050, {356, 56}, {2, 2}, 8, Mode::kNumeric, corner, "예)20200101"},
        {12050, {56, 56}, {30, 30}, 2, Mode::kNumeric, {0.5f, 0.5f}, ""},
    };
    for (const Case& c : cases) {
        // The cast gives null both for a missing tag and for a widget of another type, and the
        // ASSERT stops before either is used.
        auto* box = dynamic_cast<EditBox*>(m_pScene->FindDescendantByTag(c.tag));
        ASSERT_NE(box, nullptr) << c.tag;
        EXPECT_EQ(box->GetContentSize(), c.size) << c.tag;
        EXPECT_EQ(box->GetPosition(), c.position) << c.tag;
        EXPECT_EQ(box->GetAnchorPoint(), c.anchor) << c.tag;
        EXPECT_EQ(box->GetMaxLength(), c.maxLength) << c.tag;
        EXPECT_EQ(box->GetInputMode(), c.mode) << c.tag;
        EXPECT_EQ(box->GetPlaceHolder(), c.placeholder) << c.tag;
        // From here on the values are the same for all boxes, so they are not columns of the
        // table.
        EXPECT_EQ(box->GetFontName(), "Fonts/System_Medium.ttf");
        EXPECT_EQ(box->GetFontSize(), 28.0f);
        EXPECT_EQ(box->GetFontColor(), Color3B::White());
        EXPECT_EQ(box->GetReturnType(), EditBox::ReturnType::kDone);
        EXPECT_EQ(box->GetBackgroundPicture(), "Textures/Img_Transparent.png");
        // The scene itself receives the events of each box; without the delegate it would not hear
        // of any input.
        EXPECT_EQ(box->GetDelegate(), m_pScene);
    }
    // Checked on its own because the table has no column for the input flag: what is typed into
    // the fourth login box must be masked.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[3]->GetInputFlag(),
              EditBox::InputFlag::kPassword);
    // The parent matters because the positions above depend on it: the memo box sits in its own
    // image at (10, 2), while the login boxes stand directly in the panel, at places such as (260,
    // 830).
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[5]->GetParent()->GetName(),
              "Img_CallResMemo");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[0]->GetParent(),
              SceneWidgets(*m_pScene).m_Login.pPanel);
}

class StoredSettingsTest : public SceneTest {
  protected:
    // Runs after SetUp has emptied store and host values and before the scene is created, the one
    // point where start-up can pick these values up. The three switches and the free space are
    // each unlike the defaults of a fresh installation (alarm off, data and two-number on, 30 for
    // 15), so a default that slipped through would be noticed.
    void BeforeScene() override {
        SettingsStore& store = SettingsStore::Instance();
        store.SetStringForKey(S_USER_ID, "agent7");
        store.SetStringForKey(S_SVC_ID, "1234");
        store.SetStringForKey(S_AGENT_ID, "홍길동");
        store.SetStringForKey(S_DB_SERVER_IP, "127.0.0.1");
        store.SetBoolForKey(S_ALARM, false);
        store.SetBoolForKey(S_USE_DATA, true);
        store.SetBoolForKey(S_TWO_NUMBER, true);
        store.SetIntegerForKey(S_FREESPACE, 30);
        SetHostConfigValue("APP_VERSION_NAME", "3.1.7");
        SetHostConfigValue("DEVICE_NAME", "SM-G991N");
        SetHostConfigValue("OS_VERSION", "13");
        SetHostConfigValue("PHONE_NUMBER", "01012345678");
    }
};

TEST_F(StoredSettingsTest, LoginBoxesOptionsAndServerAddressComeFromTheStore) {
    // Three boxes come from the store; the fourth, the password, starts empty.
    const std::vector<std::string> expected{"agent7", "1234", "홍길동", ""};
    ASSERT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[i]->GetText(), expected[i]) << i;
    }
    // One stored address ends up in three places: the server environment, the session global and
    // the edit box.
    EXPECT_EQ(g_SrvEnv.GetAddress(), "127.0.0.1");
    EXPECT_EQ(g_strDBServerIP.Get(), "127.0.0.1");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pServerIPEdit->GetText(), "127.0.0.1");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkAlarm->IsSelected());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pChkUseData->IsSelected());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pChkTwoNumber->IsSelected());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskSlider->GetPercent(), 30);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskText->GetText(), "30%");
    // A version given by the host replaces the layout's own text, which stays when the value is
    // empty.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtVersion->GetText(), "3.1.7");
    ASSERT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText.size(), 3u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[0]->GetText(), "SM-G991N");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[1]->GetText(), "13");
    // Eleven digits are grouped 3-4-4.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtDeviceInfoText[2]->GetText(), "010-1234-5678");
}

// A copy of the shipped resources in which one layout file is changed.
class LayoutFaultTest : public ::testing::Test {
  protected:
    // Does without SceneTest, whose SetUp insists on a scene being created, while here creation
    // has to fail. It therefore resets the engine and sets up the surface itself, and works on a
    // private copy so that the shipped files stay as they are.
    void SetUp() override {
        char dir[] = "/tmp/kavro-ui-layout-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
        std::filesystem::copy(KAVRO_TEST_RESOURCES, m_root,
                              std::filesystem::copy_options::recursive);
        Director::Instance().Reset();
        ResetConsoleGlobals();
        Surface* surface = Surface::Create("test", Size(720, 1280));
        surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        Director::Instance().SetSurface(surface);
    }
    void TearDown() override {
        Director::Instance().Reset();
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up cannot disturb the
        // test result.
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string Read(const std::string& name) {
        std::ifstream in(m_root / name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before createScene reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(m_root / name, std::ios::trunc) << text;
    }
    std::filesystem::path m_root;
};

TEST_F(LayoutFaultTest, StopsTheStartUpNamingFileAndWidget) {
    struct Case {
        const char* file;
        std::string from;  // replaced in the file; empty: the file is removed
        std::string to;
        std::vector<std::string> mentions;
    };
    // Each case plants one fault of a different kind: a renamed widget, a changed tag on a button,
    // a panel or the popup's action, a layout that is no longer hidden, a missing file and
    // malformed text. The mentions are what a person needs to find the place, so each of them has
    // to be in the message.
    const std::vector<Case> cases{
        {"csd/LobbyScene.csb",
         "\"name\": \"Txt_Agent\"",
         "\"name\": \"Txt_Agent_Old\"",
         {"csd/LobbyScene.csb", "UserInformationPanel/Txt_Agent", "not found"}},
        {"csd/MessageBox.csb",
         "\"tag\": 9101",
         "\"tag\": 9199",
         {"csd/MessageBox.csb", "#9101", "button"}},
        {"csd/NoTouchArea.csb", "\"visible\": false,", "", {"csd/NoTouchArea.csb", "hidden"}},
        {"csd/InOption.csb", "\"tag\": 10,", "\"tag\": 19,", {"csd/InOption.csb", "#10"}},
        {"csd/EraseRecord.csb", "", "", {"csd/EraseRecord.csb"}},
        {"csd/ExitAndLogoutPopup.csb",
         "\"tag\": 8100",
         "\"tag\": 8102",
         {"csd/ExitAndLogoutPopup.csb", "Bt_Action", "8100"}},
        {"csd/ListData.csb", "{\n \"format\"", "{ \"format\" [", {"csd/ListData.csb", "malformed"}},
    };
    for (const Case& c : cases) {
        // The inner brackets are needed: they make a std::string first, as two character pointers
        // cannot be added.
        SCOPED_TRACE(c.file + (" " + c.to));
        const std::string original = Read(c.file);
        if (c.from.empty()) {
            std::filesystem::remove(m_root / c.file);
        } else {
            const size_t at = original.find(c.from);
            // Fails if the shipped layout no longer contains the text; otherwise the file would
            // stay intact and the case would test nothing.
            ASSERT_NE(at, std::string::npos);
            // Replaces the first occurrence, in a copy, because the untouched original is needed
            // to restore the file.
            Write(c.file, std::string(original).replace(at, c.from.size(), c.to));
        }

        EXPECT_EQ(kavro_mobile::createScene(m_root.string()), nullptr);
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(kavro_mobile::StartupError().find(mention), std::string::npos)
                << kavro_mobile::StartupError();
        }
        // A failed start must not leave the global pointing at a half-built scene.
        EXPECT_EQ(g_pKavroMobile, nullptr);
        // Also brings back a file that was removed, so that the next case again has just its own
        // fault.
        Write(c.file, original);
    }
    // The restored copy starts again.
    EXPECT_NE(kavro_mobile::createScene(m_root.string()), nullptr) << kavro_mobile::StartupError();
    EXPECT_TRUE(kavro_mobile::StartupError().empty());
}

}  // namespace
}  // namespace kavro::ui::test
