// The options, erase-records and in-option popups, through the scene's real touch dispatch:
// what each control stores, what it shows, what it deletes and what it keeps, and that the
// options come back after a restart.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/log_maintenance.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/server_env.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"
#include "ui/host_port.h"
#include "ui/tags.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;
namespace fs = std::filesystem;
namespace tags = kavro::ui::tag;

// Drives the option popups of a live scene through its touch dispatcher and checks each place a
// change can land: the widgets, the globals, the settings store and the files on disk. SetUp
// creates a temporary tree and points the host's folder keys at it, so recordings, texts and
// copies all live below m_root; TearDown clears those keys before it removes the tree. Toasts are
// collected in order in m_vtToasts, which lets a test compare the whole sequence a handler
// produced. Tests that use Tap first make the popup visible and call Step, while Press hands a
// control straight to the dispatcher.
class OptionsTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Runs after the base SetUp and replaces the toast member alone, leaving the rest of the
        // port as the base fixture set it up. The toast length is dropped because no test here
        // looks at it.
        HostPort().Amend([this](CHostPort& port) {
            port.ShowToastMsg = [this](const std::string& text, int) {
                m_vtToasts.push_back(text);
            };
        });
        // mkdtemp overwrites the six X in place, so the path must be a writable array and not a
        // pointer to a literal. A failed assertion in SetUp makes gtest skip the test body.
        char dir[] = "/tmp/kavro-options-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_root = dir;
        for (const char* sub : {"rec", "rectxt", "m4a", "err", "root"}) {
            fs::create_directories(m_root / sub);
        }
        SetHostConfigValue("AUTO_RECORD_DIR", (m_root / "rec").string());
        SetHostConfigValue("AUTO_RECORD_TXT_DIR", (m_root / "rectxt").string());
        SetHostConfigValue("M4A_TXT_DIR", (m_root / "m4a").string());
        SetHostConfigValue("ERR_TXT_DIR", (m_root / "err").string());
        SetHostConfigValue("ROOT_DIR", (m_root / "root").string());
        // The list is shared by the whole process. Names left by an earlier test would be counted
        // by the size check of the copy test.
        std::lock_guard<std::mutex> lock(g_LogListMutex);
        g_vtLogTxtFiles.clear();
    }
    void TearDown() override {
        for (const char* key :
             {"AUTO_RECORD_DIR", "AUTO_RECORD_TXT_DIR", "M4A_TXT_DIR", "ERR_TXT_DIR", "ROOT_DIR"}) {
            SetHostConfigValue(key, "");
        }
        // With an error_code, a failed removal is reported through the code and not thrown, so the
        // base TearDown below is still reached.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        SceneTest::TearDown();
    }
    // Looks the widgets up through m_pScene on each call. The restart test replaces the scene
    // halfway, and a reference kept from before would still mean the old scene's widgets.
    CSceneWidgets& W() { return SceneWidgets(*m_pScene); }
    Widget* InPanel(const CSceneWidgets::CScreen& screen, int tag) {
        return ChildByTag<Widget>(screen.pPanel, tag);
    }
    // Sends only the ended event, straight to the dispatcher. That is why a test can press a
    // button of a popup it never opened.
    void Press(Widget* control) {
        kavro::ui::CSceneProbe::touchEvent(*m_pScene, control, Widget::TouchEventType::kEnded);
    }
    // Writes the file's own name as its content, so a copy can later be recognised by its bytes.
    // The temporary stream closes at the end of the statement, which puts the bytes in the file
    // before a handler looks at it.
    static void Touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << p.filename().string();
    }
    // Names are relative to dir and keep their subfolder, as in "sub/b.m4atxt". Directories are
    // left out, so a tree of empty folders gives an empty set. A missing dir makes the iterator
    // throw, so a handler that removed the folder itself would fail the test.
    std::set<std::string> Files(const fs::path& dir) const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file())
                names.insert(fs::relative(e.path(), dir).string());
        }
        return names;
    }
    std::string MessageText() { return W().m_pMsgText->GetText(); }

    std::vector<std::string> m_vtToasts;
    fs::path m_root;
};

// Both starting states are tried for each box: a box shown as selected must leave false in the
// global, in the store and on the box itself, and a cleared one must leave true.
TEST_F(OptionsTest, EachCheckBoxStoresTheNegationOfItsStateAtTheTouch) {
    struct CBox {
        CheckBox* box;
        std::atomic<bool>* value;
        const char* key;
    };
    const CBox boxes[] = {{W().m_pChkAlarm, &g_bAlarm, S_ALARM},
                          {W().m_pChkUseData, &g_bUseData, S_USE_DATA},
                          {W().m_pChkInbound, &g_bInbound, S_INBOUND},
                          {W().m_pChkAlarmDisk, &g_bAlarmDisk, S_ALARM_DISK}};

    W().m_OptionPopup.pRoot->SetVisible(true);
    Step();
    for (const CBox& b : boxes) {
        for (bool shown : {true, false}) {
            b.box->SetSelected(shown);
            *b.value = shown;  // the global agrees before the touch
            // A tap that reports zero ends the test here, since the checks below would then say
            // nothing about the handler.
            ASSERT_GT(Tap(b.box), 0u) << b.key;
            EXPECT_EQ(b.value->load(), !shown) << b.key;
            // The fallback is the old state, which is the wrong answer. A key that was never
            // written therefore fails the check.
            EXPECT_EQ(SettingsStore::Instance().GetBoolForKey(b.key, shown), !shown) << b.key;
            EXPECT_EQ(b.box->IsSelected(), !shown) << b.key;  // and the box shows it
        }
    }
}

// The range is 15 to 50 with both ends allowed. A release at 14 is pulled up to 15 and one at 60
// down to 50, each with a toast; 15 and 50 themselves are kept silently. The kept value must agree
// in the global, the store, the slider and the label.
TEST_F(OptionsTest, TheFreeSpaceSliderKeepsItsLimitsWhenReleased) {
    Slider* slider = W().m_pFreeDiskSlider;
    struct CCase {
        int moved;
        int kept;
        bool toast;
    };
    for (const CCase c : {CCase{10, 15, true}, CCase{60, 50, true}, CCase{14, 15, true},
                          CCase{15, 15, false}, CCase{50, 50, false}, CCase{30, 30, false}}) {
        // The toasts are compared as a whole list, so one left from the previous case would break
        // the next.
        m_vtToasts.clear();
        slider->SetPercent(c.moved);
        // SetPercent stands for the drag and the ended touch for the release, which is the moment
        // the limits are applied.
        Press(slider);
        EXPECT_EQ(g_nFreeDiskSpace.load(), c.kept) << c.moved;
        // The fallback -1 lies outside the range, so a missing key cannot pass for a kept value.
        EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_FREESPACE, -1), c.kept) << c.moved;
        EXPECT_EQ(slider->GetPercent(), c.kept) << c.moved;
        EXPECT_EQ(W().m_pFreeDiskText->GetText(), std::to_string(c.kept) + "%") << c.moved;
        EXPECT_EQ(m_vtToasts, c.toast
                                  ? std::vector<std::string>{"최소 15% 최대 50% 까지 설정 됩니다."}
                                  : std::vector<std::string>{})
            << c.moved;
    }
}

// The first close leaves the edit box alone and must write nothing, neither to the store nor to
// the environment. The second follows a new text and must bring it to the store, the global and
// the environment alike.
TEST_F(OptionsTest, ClosingSavesTheServerAddressOnlyWhenItChanged) {
    Widget* close = InPanel(W().m_OptionPopup, tags::kCloseOptions);
    ASSERT_NE(close, nullptr);
    kavro::ui::CSceneProbe::touchEvent(*m_pScene, InPanel(W().m_Login, tags::kOpenOptions),
                                       Widget::TouchEventType::kEnded);
    // Set after the popup was opened, so the opening touch cannot have carried this address into
    // the edit box.
    g_SrvEnv.SetAddress("127.0.0.9");  // what the environment holds must stay untouched
    Press(close);
    EXPECT_FALSE(W().m_OptionPopup.pRoot->IsVisible());
    EXPECT_TRUE(W().m_pOptionButton->IsVisible());
    // The marker "<unset>" tells a key that was never written from one written with an empty
    // address.
    EXPECT_EQ(SettingsStore::Instance().GetStringForKey(S_DB_SERVER_IP, "<unset>"), "<unset>");
    EXPECT_EQ(g_SrvEnv.GetAddress(), "127.0.0.9");

    W().m_pServerIPEdit->SetText("10.1.2.3");
    Press(close);
    EXPECT_EQ(SettingsStore::Instance().GetStringForKey(S_DB_SERVER_IP, "<unset>"), "10.1.2.3");
    EXPECT_EQ(g_strDBServerIP.Get(), "10.1.2.3");
    EXPECT_EQ(g_SrvEnv.GetAddress(), "10.1.2.3");
}

// Goes through the four outcomes in turn: a malformed date, a range without files, a question
// answered with cancel, and the same question answered with OK.
TEST_F(OptionsTest, EraseByDateAsksAndDeletesOnlyOnOk) {
    // The two names to be deleted carry their dates differently: a has eight digits (20240110), b
    // only six (240111). Both must be found by one range, and the February file must stay outside
    // it.
    const std::string a = "녹음_01011112222_20240110_090000.m4a";
    const std::string b = "01033334444_240111_120000.m4a";
    const std::string other = "녹음_01011112222_20240201_090000.m4a";
    for (const auto& name : {a, b, other})
        Touch(m_root / "rec" / name);
    Widget* erase = InPanel(W().m_EraseRecord, tags::kEraseRecords);
    ASSERT_NE(erase, nullptr);
    auto dates = [&](const std::string& from, const std::string& to) {
        W().m_vtEraseDateEdit[0]->SetText(from);
        W().m_vtEraseDateEdit[1]->SetText(to);
        Press(erase);
    };

    dates("2024-01-10", "2024011");  // the to date has 7 digits
    EXPECT_EQ(MessageText(), "날짜 입력이 잘못 되었습니다.");
    EXPECT_FALSE(W().m_pMsgCancel->IsVisible());
    EXPECT_EQ(W().m_nOkAction, OK_CLOSE);
    Press(W().m_pMsgConfirm);

    // Well-formed dates that match no file get a plain notice with nothing to confirm, so OK only
    // closes the box.
    dates("20230101", "20231231");
    EXPECT_EQ(MessageText(), "삭제할 파일이 없습니다.");
    EXPECT_EQ(W().m_nOkAction, OK_CLOSE);
    Press(W().m_pMsgConfirm);

    // Dashes are accepted and both ends belong to the range: a lies on the first day and b on the
    // last, which makes the 2 in the question.
    dates("2024-01-10", "2024-01-11");
    EXPECT_EQ(MessageText(), "2건을 삭제하시겠습니까?");
    EXPECT_TRUE(W().m_pMsgCancel->IsVisible());
    // The pending deletion is held in m_nConfirmAction, while m_nOkAction stays at its closing
    // value. Cancelling must leave all three files and show no toast.
    EXPECT_EQ(W().m_nConfirmAction, CONFIRM_DELETE_RECORDS);
    EXPECT_EQ(W().m_nOkAction, OK_CLOSE);
    Press(W().m_pMsgCancel);
    EXPECT_EQ(Files(m_root / "rec").size(), 3u);
    EXPECT_TRUE(m_vtToasts.empty());

    // The same range without dashes. The question has to be asked again, because the cancel above
    // ended the first one.
    dates("20240110", "20240111");
    Press(W().m_pMsgConfirm);
    EXPECT_FALSE(W().m_MessageBox.pRoot->IsVisible());
    EXPECT_EQ(Files(m_root / "rec"), std::set<std::string>{other});
    EXPECT_EQ(m_vtToasts, std::vector<std::string>{"2개의 파일을 삭제했습니다."});

    Press(InPanel(W().m_EraseRecord, tags::kEraseRecordsClose));
    EXPECT_FALSE(W().m_EraseRecord.pRoot->IsVisible());
}

// Record texts, logs and .m4atxt files go, including those in subfolders. The .err file beside
// them and the contents of the error folder stay.
TEST_F(OptionsTest, DeleteAllLogsKeepsTheErrorLogsAndTheCountFiles) {
    Touch(m_root / "rectxt" / "20240110_090000__20240110_090100.txt");
    Touch(fs::path(m_strLogDir) / "20240110_01011112222.log");
    Touch(m_root / "m4a" / "a.m4atxt");
    Touch(m_root / "m4a" / "a.m4atxt.err");
    Touch(m_root / "m4a" / "sub" / "b.m4atxt");
    Touch(m_root / "err" / "line__count");
    Press(InPanel(W().m_InOption, tags::kDeleteAllLogs));
    EXPECT_TRUE(Files(m_root / "rectxt").empty());
    // A line logged after the deletion creates the current log file anew, so the folder may be
    // empty or hold exactly that one file.
    EXPECT_TRUE(Files(m_strLogDir).empty() ||
                Files(m_strLogDir) ==
                    std::set<std::string>{
                        fs::path(CurrentLogFilePath()).filename().string()});  // the new line
    EXPECT_EQ(Files(m_root / "m4a"), std::set<std::string>{"a.m4atxt.err"});
    EXPECT_EQ(Files(m_root / "err"), std::set<std::string>{"line__count"});
    EXPECT_EQ(m_vtToasts, (std::vector<std::string>{"모든 로그를 삭제합니다.", "로그 삭제 완료"}));
}

// The mirror image of the test above: the .err file and everything in the error folder go, also
// below subfolders, while the plain .m4atxt and the waiting record text stay.
TEST_F(OptionsTest, DeleteErrorLogsTakesTheCountFilesAndTheErrorLogsOnly) {
    Touch(m_root / "m4a" / "a.m4atxt");
    Touch(m_root / "m4a" / "a.m4atxt.err");
    Touch(m_root / "err" / "line__count");
    Touch(m_root / "err" / "sub" / "other");
    Touch(m_root / "rectxt" / "pending.txt");
    Press(InPanel(W().m_InOption, tags::kDeleteErrorLogs));
    EXPECT_EQ(Files(m_root / "m4a"), std::set<std::string>{"a.m4atxt"});
    EXPECT_TRUE(Files(m_root / "err").empty());
    EXPECT_EQ(Files(m_root / "rectxt"), std::set<std::string>{"pending.txt"});
    EXPECT_EQ(m_vtToasts,
              (std::vector<std::string>{"모든 에러로그를 삭제합니다.", "에러로그 삭제 완료"}));
}

// The first argument is the folder and only the rest of the path is judged. In
// "/d/error/m4a/x.m4atxt" the word error stands above the folder and does not count; in "errors/x"
// it stands below and does.
TEST(ErrorLogPath, OnlyTheNameBelowTheFolderCounts) {
    EXPECT_TRUE(IsErrorLogPath("/d/m4a", "/d/m4a/x.m4atxt.err"));
    EXPECT_FALSE(IsErrorLogPath("/d/error/m4a", "/d/error/m4a/x.m4atxt"));
    EXPECT_TRUE(IsErrorLogPath("/d/error/m4a", "/d/error/m4a/errors/x"));
}

TEST_F(OptionsTest, CopyLogsWithAnEmptyFolderCopiesNothing) {
    // The log folder of this test holds nothing until a line is written.
    const fs::path logs = m_root / "emptylogs";
    fs::create_directories(logs);
    // Points the log key at an empty folder for this one press; it is set back at the end so that
    // later lines go to the fixture's folder again.
    SetHostConfigValue("LOG_TXT_DIR", logs.string());
    Press(InPanel(W().m_InOption, tags::kCopyLogs));
    EXPECT_EQ(m_vtToasts, std::vector<std::string>{"로그 파일이 없습니다."});
    EXPECT_TRUE(Files(m_root / "root").empty());
    SetHostConfigValue("LOG_TXT_DIR", m_strLogDir);
}

// The copies land in ROOT_DIR. One target exists beforehand with other content, so the test sees
// both a fresh copy and an overwritten one.
TEST_F(OptionsTest, CopyLogsCopiesEveryLogWholeAndKeepsTheList) {
    const fs::path logs = m_root / "logs";
    Touch(logs / "20240110_01011112222.log");
    Touch(logs / "20240111_01011112222.log");
    std::ofstream(m_root / "root" / "20240110_01011112222.log") << "old copy";
    SetHostConfigValue("LOG_TXT_DIR", logs.string());
    Press(InPanel(W().m_InOption, tags::kCopyLogs));
    SetHostConfigValue("LOG_TXT_DIR", m_strLogDir);
    EXPECT_EQ(m_vtToasts, std::vector<std::string>{"로그 파일이 로컬에 복사되었습니다."});
    EXPECT_EQ(Files(m_root / "root"),
              (std::set<std::string>{"20240110_01011112222.log", "20240111_01011112222.log"}));
    // Touch wrote the log's name into the log, so reading that name back shows that "old copy" was
    // replaced.
    std::ifstream copy(m_root / "root" / "20240110_01011112222.log");
    std::string text;
    std::getline(copy, text);
    EXPECT_EQ(text, "20240110_01011112222.log");  // overwritten with the log's bytes
    // Copying fills the shared list with the two logs and must not empty it afterwards.
    std::lock_guard<std::mutex> lock(g_LogListMutex);
    EXPECT_EQ(g_vtLogTxtFiles.size(), 2u);
}

TEST_F(OptionsTest, TheInOptionAndOptionsPopupsClose) {
    kavro::ui::CSceneProbe::OpenInOptionPopup(*m_pScene, true);
    Press(InPanel(W().m_InOption, tags::kInOptionsClose));
    EXPECT_FALSE(W().m_InOption.pRoot->IsVisible());
    Press(InPanel(W().m_OptionPopup, tags::kOpenEraseRecords));
    EXPECT_TRUE(W().m_EraseRecord.pRoot->IsVisible());
}

// Each option is moved off its default, stored, and read back by a second scene. A value that was
// not loaded would show its default and fail.
TEST_F(OptionsTest, EveryOptionComesBackAfterARestart) {
    W().m_OptionPopup.pRoot->SetVisible(true);
    Step();
    for (CheckBox* box :
         {W().m_pChkAlarm, W().m_pChkUseData, W().m_pChkInbound, W().m_pChkAlarmDisk}) {
        Tap(box);  // every default flips
    }
    W().m_pFreeDiskSlider->SetPercent(33);
    Press(W().m_pFreeDiskSlider);
    W().m_pServerIPEdit->SetText("10.9.8.7");
    // The boxes and the slider store at the touch, but the server address is saved only by closing
    // the popup.
    Press(InPanel(W().m_OptionPopup, tags::kCloseOptions));
    // These two edits arrive after the popup was closed, so the text callback itself has to store
    // them.
    m_pScene->editBoxTextChanged(W().m_pNoAnswerEdit, "30");
    m_pScene->editBoxTextChanged(W().m_pIgnoreCountEdit, "5");

    // A new scene on the same store, with the globals as a fresh process has them.
    Director::Instance().Reset();
    ResetConsoleGlobals();
    // With the globals back at their defaults, only loading from the store can produce the values
    // expected below.
    g_bAlarm = kDefaultAlarm;
    g_bUseData = kDefaultUseData;
    g_bInbound = kDefaultInbound;
    g_bAlarmDisk = kDefaultAlarmDisk;
    g_nFreeDiskSpace = kDefaultFreeSpace;
    m_pScene = kavro_mobile::createScene(KAVRO_TEST_RESOURCES);
    ASSERT_NE(m_pScene, nullptr);
    Director::Instance().RunWithScene(m_pScene);
    Step();
    EXPECT_FALSE(g_bAlarm.load());
    EXPECT_TRUE(g_bUseData.load());
    EXPECT_TRUE(g_bInbound.load());
    EXPECT_FALSE(g_bAlarmDisk.load());
    EXPECT_EQ(g_nFreeDiskSpace.load(), 33);
    EXPECT_FALSE(W().m_pChkAlarm->IsSelected());
    EXPECT_TRUE(W().m_pChkUseData->IsSelected());
    EXPECT_TRUE(W().m_pChkInbound->IsSelected());
    EXPECT_FALSE(W().m_pChkAlarmDisk->IsSelected());
    EXPECT_EQ(W().m_pFreeDiskSlider->GetPercent(), 33);
    EXPECT_EQ(W().m_pServerIPEdit->GetText(), "10.9.8.7");
    EXPECT_EQ(g_SrvEnv.GetAddress(), "10.9.8.7");
    // The typed text "30" is stored as the integer 30.
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_WAIT_TIME, -1), 30);
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_IGNORE_COUNT, -1), 5);
}

}  // namespace
}  // namespace kavro::ui::test
