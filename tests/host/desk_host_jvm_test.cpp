// JniBridge against the desktop substitute host: every host method, the start-up handshake,
// simulated calls in both directions, contacts, Wi-Fi, disk space, journal and control port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/jni_text.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "host/contact_lookup.h"
#include "host/entry_handlers.h"
#include "host/jni_bridge.h"
#include "tests/host/jvm_fixture.h"

namespace fs = std::filesystem;
using namespace kavro::test;
using namespace std::chrono_literals;

namespace {

// Collects the texts a handler receives on host threads.
class Events {
  public:
    void Add(std::string text) {
        // Notified under the lock: the waiter may destroy this object as soon as it sees the item.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both lists grow under the same lock, so index i in m_threads is the thread that
        // delivered item i.
        m_items.push_back(std::move(text));
        m_threads.push_back(std::this_thread::get_id());
        m_cv.notify_all();
    }
    // Waits (bounded) until n items arrived; returns them.
    std::vector<std::string> Wait(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns at once if n items are already there. On a timeout the caller gets whatever has
        // arrived, so tests check the size before they index. The result holds everything since
        // construction, not just the newest n items.
        m_cv.wait_for(lock, limit, [&] { return m_items.size() >= n; });
        return m_items;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_items;        // guarded by m_mutex
    std::vector<std::thread::id> m_threads;  // guarded by m_mutex
};

std::string Stamp(const char* format, std::time_t t) {
    std::tm tm{};
    // Local time, to match the stamps in the recorder's file names. The longest format used here
    // gives 14 characters, well within buf.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::vector<fs::path> FilesIn(const std::string& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error_code overload a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& e : fs::directory_iterator(dir, ec))
        files.push_back(e.path());
    return files;
}

class DeskHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // Handlers and queued work of an earlier test go first, and this test's own handler is
        // installed last, so that an end reported during the reset is not counted in
        // m_disconnects.
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
        ASSERT_EQ(Control("reset"), "OK");
        // Recordings of earlier tests in this process would hide what this one made.
        if (!g_strAutoRecordDir.Empty()) {
            for (const auto& f : FilesIn(g_strAutoRecordDir.Get()))
                fs::remove(f);
        }
        kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
            // Captures this, so the handler has to be uninstalled before the fixture is destroyed;
            // TearDown does that.
            h.DisconnectCall = [this](const std::string& t) { m_disconnects.Add(t); };
        });
    }
    void TearDown() override {
        // Hangs up while the handlers are still installed, so a call left over from the test does
        // not carry on into the next one.
        Control("hangup");
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
    }

    // The start-up handshake: CheckNativePermission, configuration, InitNativeApp.
    std::pair<int, std::string> Handshake() {
        // The -1 stays if ReturnNative is never called, which sets that case apart from the
        // outcomes 0 and 1 that the tests expect.
        std::pair<int, std::string> outcome{-1, ""};
        kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
            h.ReturnNative = [&](int type, const std::string& text) { outcome = {type, text}; };
        });
        JniBridge::CheckPermission();
        // No UI loop runs here, so the test thread takes its place: it waits until the host has
        // queued something and then runs it itself, before outcome is read.
        EXPECT_TRUE(WaitUntil([] { return kavro::engine::UiThreadQueue::Instance().Size() > 0; }));
        kavro::engine::UiThreadQueue::Instance().RunPending();
        return outcome;
    }

    std::string Journal() { return ReadFile(DataDir() + "/journal.txt"); }

    Events m_disconnects;
};

TEST_F(DeskHost, PermissionCheckDeliversTheConfigurationThenTheOutcome) {
    EXPECT_EQ(Handshake(), (std::pair<int, std::string>{0, ""}));
    // The emoji lies outside the Basic Multilingual Plane: a surrogate pair in Java but four bytes
    // in UTF-8, so this also checks the text conversion.
    EXPECT_EQ(g_strDeviceName.Get(), "시험기기 😀");
    EXPECT_EQ(g_strPhoneNumber.Get(), "01055554444");
    EXPECT_EQ(g_strOSVersion.Get(), "14");
    EXPECT_EQ(g_strSimOperator.Get(), "45005");
    EXPECT_EQ(g_strDeviceCompany.Get(), "samsung");
    for (CSharedText* dir : {&g_strAutoRecordDir, &g_strAutoRecordTxtDir, &g_strErrTxtDir,
                             &g_strM4aDir, &g_strLogDir, &g_strApkDir, &g_strRootDir}) {
        // rfind with position 0 can match only at the start, so a result of 0 means that the path
        // begins with the data folder.
        EXPECT_EQ(dir->Get().rfind(DataDir(), 0), 0u) << dir->Get();
        EXPECT_TRUE(fs::is_directory(dir->Get())) << dir->Get();
    }
    EXPECT_FALSE(g_strDeviceVersion.Empty());
    EXPECT_FALSE(g_strAppVersionCode.Empty());

    ASSERT_EQ(Control("permission 1 CAMERA"), "OK");
    EXPECT_EQ(Handshake(), (std::pair<int, std::string>{1, "CAMERA"}));
}

TEST_F(DeskHost, OutboundCallRecordsAndReportsTheEndWithTheFirstSendCallArgument) {
    Handshake();
    JniBridge::RegisterPhoneState(true);
    ASSERT_EQ(Control("answer-delay 50"), "OK");
    // Longer than one second, so that the call log, asked further down, has at least 1 to report.
    ASSERT_EQ(Control("talk-time 1100"), "OK");
    const std::string info =
        "127.0.0.1__agent__svc__%ED%99%8D__OUT__20240131090005123__01055554444__28101012345678__"
        "20240131__090005__key__0__0";
    // Taken before the call, as after is taken once it has ended; the stamp in the recording's
    // name must lie between the two.
    const std::time_t before = std::time(nullptr);
    EXPECT_TRUE(JniBridge::IsIdle());
    // The two arguments differ on purpose: the end must bring back info, not the dialled number.
    JniBridge::SendCall(info, "*28101012345678");
    EXPECT_FALSE(JniBridge::IsIdle());

    const auto ends = m_disconnects.Wait(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], info);
    EXPECT_NE(m_disconnects.Threads()[0], std::this_thread::get_id())
        << "reported on a host thread";
    const std::time_t after = std::time(nullptr);
    // Polled, because the end may be reported shortly before the phone counts as idle.
    EXPECT_TRUE(WaitUntil([] { return JniBridge::IsIdle(); }));

    // The phone's recorder wrote "통화 녹음 <number>_YYMMDD_HHMMSS.m4a" at answer time.
    const auto files = FilesIn(g_strAutoRecordDir.Get());
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    std::smatch m;
    // The dialled number began with '*', which the file name lacks. The group captures only the
    // date and time.
    ASSERT_TRUE(
        std::regex_match(name, m, std::regex("통화 녹음 28101012345678_(\\d{6}_\\d{6})\\.m4a")))
        << name;
    // Comparing as text gives time order, since the fields have fixed widths and run from year to
    // second: "240131_090005" sorts before "240131_090006".
    EXPECT_GE(m[1].str(), Stamp("%y%m%d_%H%M%S", before));
    EXPECT_LE(m[1].str(), Stamp("%y%m%d_%H%M%S", after));
    const std::string audio = ReadFile(files[0].string());
    // Checked first, because substr(4, 8) throws if the text is shorter than 4 bytes.
    ASSERT_GT(audio.size(), 32u);
    // An MP4 file starts with a four-byte box size, followed by the type "ftyp" and the major
    // brand, here "M4A " with its space.
    EXPECT_EQ(audio.substr(4, 8), "ftypM4A ");
    EXPECT_NE(audio.find("mdat"), std::string::npos);

    // The call log answers with the talk time for that number and start; 0 for another call.
    const std::string start = Stamp("%Y%m%d%H%M%S", before);
    EXPECT_GE(JniBridge::GetCallLog("*28101012345678", start, 2), 1);
    EXPECT_EQ(JniBridge::GetCallLog("01099990000", start, 2), 0);
    // A start that is not a full 14-digit stamp gives -1, which is distinct from the 0 for a call
    // that is not in the log.
    EXPECT_EQ(JniBridge::GetCallLog("*28101012345678", "2024", 2), -1);
}

// The data folder holds customer audio named with the customer's number, and numbers in the
// journal and the logs: the host creates its folders 0700 and its files 0600 even under the
// fixture's umask 022, which would leave them readable by every local user.
TEST_F(DeskHost, TheDataFolderAndWhatIsWrittenThereAreForTheOwnerAlone) {
    // The handshake delivers the folder paths that are checked below.
    Handshake();
    JniBridge::RegisterPhoneState(true);
    ASSERT_EQ(Control("answer-delay 20"), "OK");
    ASSERT_EQ(Control("talk-time 50"), "OK");
    JniBridge::SendCall("01012345678", "01012345678");
    // The call has to be over before its recording is looked for.
    ASSERT_EQ(m_disconnects.Wait(1).size(), 1u);
    ASSERT_TRUE(WaitUntil([] { return JniBridge::IsIdle(); }));
    // This line and the next write to the journal and the log, so both files exist when their
    // modes are read.
    JniBridge::ShowToastMsg("journal line", 0);
    AddLog("log line for 01012345678");

    auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Drops the file type and keeps the permission bits together with setuid, setgid and
        // sticky. If stat fails, st stays zeroed and the caller's comparison fails as well.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(DataDir()), 0700u);
    EXPECT_EQ(mode(DataDir() + "/Recordings"), 0700u);
    for (CSharedText* dir :
         {&g_strAutoRecordDir, &g_strAutoRecordTxtDir, &g_strErrTxtDir, &g_strM4aDir, &g_strLogDir,
          &g_strApkDir, &g_strRootDir, &g_strFTPDir}) {
        EXPECT_EQ(mode(dir->Get()), 0700u) << dir->Get();
    }
    const auto recordings = FilesIn(g_strAutoRecordDir.Get());
    // Has to be an ASSERT, as recordings[0] is used right after it.
    ASSERT_EQ(recordings.size(), 1u);
    for (const std::string& file : {recordings[0].string(), DataDir() + "/journal.txt",
                                    DataDir() + "/control.port", CurrentLogFilePath()}) {
        EXPECT_EQ(mode(file), 0600u) << file;
    }
}

TEST_F(DeskHost, UnansweredCallEndsOnDropCallWithoutRecording) {
    Handshake();
    JniBridge::RegisterPhoneState(true);
    // With -1 the far end does not pick up, so the call goes on until DropCall ends it.
    ASSERT_EQ(Control("answer-delay -1"), "OK");
    const std::time_t before = std::time(nullptr);
    JniBridge::SendCall("01012345678", "01012345678");  // recording off: the plain number
    EXPECT_FALSE(JniBridge::IsIdle());
    JniBridge::DropCall("01012345678");
    const auto ends = m_disconnects.Wait(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], "01012345678");
    EXPECT_TRUE(FilesIn(g_strAutoRecordDir.Get()).empty());
    // An unanswered call has no talk time, so the log gives 0, the same as for a number that was
    // not called.
    EXPECT_EQ(JniBridge::GetCallLog("01012345678", Stamp("%Y%m%d%H%M%S", before), 0), 0);
}

TEST_F(DeskHost, BusyPhoneIsNotIdleAndRefusesTheCall) {
    // Registered first, because the phone does not report call events until then and the refused
    // call's end would be missed.
    JniBridge::RegisterPhoneState(true);
    ASSERT_EQ(Control("busy on"), "OK");
    EXPECT_FALSE(JniBridge::IsIdle());
    JniBridge::SendCall("busy-info", "01012345678");
    // A refused call still produces an end with its text, so code that waits for the end is not
    // left hanging.
    EXPECT_EQ(m_disconnects.Wait(1), std::vector<std::string>{"busy-info"});
    ASSERT_EQ(Control("busy off"), "OK");
    EXPECT_TRUE(JniBridge::IsIdle());
}

TEST_F(DeskHost, IncomingCallReportsNumberOffhookAndEndWithTheInboundText) {
    Handshake();
    Events incoming;
    Events offhook;
    // Amend changes one entry at a time, so the DisconnectCall handler from SetUp stays in place.
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.IncomingNumber = [&](const std::string& n) { incoming.Add(n); };
    });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.InboundOffhook = [&] { offhook.Add("offhook"); };
    });

    // Before registerPhoneState(true) the phone keeps its events to itself.
    ASSERT_EQ(Control("incoming 01077778888"), "OK");
    // Frees the line; otherwise the next incoming call would be turned away as busy.
    ASSERT_EQ(Control("hangup"), "OK");

    JniBridge::RegisterPhoneState(true);
    // Stored with dashes although the call comes without them; the recording's name below shows
    // that the two are matched.
    ASSERT_EQ(Control("contact 010-7777-8888 김고객"), "OK");
    ASSERT_EQ(Control("incoming 01077778888"), "OK");
    EXPECT_EQ(Control("incoming 01011112222"), "ERR line busy");
    EXPECT_EQ(incoming.Wait(1), std::vector<std::string>{"01077778888"});
    ASSERT_EQ(Control("answer"), "OK");
    EXPECT_EQ(offhook.Wait(1).size(), 1u);
    // Handed over between answer and hang-up, so that the end of this call carries it.
    JniBridge::SendInboundFile("in-info__IN__한글");
    ASSERT_EQ(Control("hangup"), "OK");
    EXPECT_EQ(m_disconnects.Wait(1), std::vector<std::string>{"in-info__IN__한글"});
    // Wait returns all items so far, so a size of 1 also rules out a late report of the first
    // call.
    EXPECT_EQ(incoming.Wait(1).size(), 1u) << "the unregistered call was not reported";

    // Only the answered call was recorded, under the contact's name.
    const auto files = FilesIn(g_strAutoRecordDir.Get());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex("통화 녹음 김고객_\\d{6}_\\d{6}\\.m4a")))
        << files[0];
}

// The count of one field of the status reply ("calls=N"), -1 when the reply has none.
long StatusCount(const std::string& status, const std::string& field) {
    std::smatch m;
    const std::regex pattern("(^| )" + field + "=(\\d+)( |$)");
    return std::regex_search(status, m, pattern) ? std::stol(m[2]) : -1;
}

// A working day of calls: the phone's log keeps the latest calls, not one entry more per call,
// while the status still counts every call that ended.
TEST_F(DeskHost, TheCallLogKeepsTheLatestCallsAndCountsThemAll) {
    const long before = StatusCount(Control("status"), "calls");
    ASSERT_GE(before, 0) << Control("status");
    const int calls = 520;
    for (int i = 0; i < calls; ++i) {
        ASSERT_EQ(Control("incoming 0105555" + std::to_string(1000 + i)), "OK") << i;
        ASSERT_EQ(Control("hangup"), "OK") << i;
    }
    const std::string status = Control("status");
    EXPECT_EQ(StatusCount(status, "calls"), before + calls) << status;
    EXPECT_EQ(StatusCount(status, "call-log"), 500) << status;
}

TEST_F(DeskHost, ContactLookupIsAnsweredThroughCallbackFindAddress) {
    ASSERT_EQ(Control("contact 01012345678 홍길동"), "OK");
    // The delay makes the answer come from the host after the request, so the lookup really has to
    // wait.
    ASSERT_EQ(Control("contact-delay 30"), "OK");
    bool answered = false;
    EXPECT_EQ(kavro::host::FindContactName("01012345678", 10s, &answered), "홍길동");
    EXPECT_TRUE(answered);
    EXPECT_EQ(kavro::host::FindContactName("01099999999", 10s, &answered), "");
    EXPECT_TRUE(answered) << "an unknown number is answered with an empty name";
}

TEST_F(DeskHost, WifiAndDiskSpaceFollowTheSimulation) {
    EXPECT_TRUE(JniBridge::IsWifi());
    ASSERT_EQ(Control("wifi off"), "OK");
    EXPECT_FALSE(JniBridge::IsWifi());
    ASSERT_EQ(Control("wifi on"), "OK");
    EXPECT_TRUE(JniBridge::IsWifi());

    // Real file system: any free percentage is below 101, none below 0.
    const int real = JniBridge::CheckDiskSpace(101);
    // At least 0 means that a percentage came back, not the -1 for enough free space.
    EXPECT_GE(real, 0);
    EXPECT_LE(real, 100);
    EXPECT_EQ(JniBridge::CheckDiskSpace(0), -1);
    // The limit itself does not count as too little: with 10 percent free, a limit of 15 returns
    // 10, while a limit of 10 returns -1.
    ASSERT_EQ(Control("disk-free 10"), "OK");
    EXPECT_EQ(JniBridge::CheckDiskSpace(15), 10);
    EXPECT_EQ(JniBridge::CheckDiskSpace(10), -1);
}

TEST_F(DeskHost, ToastsNotificationsSmsAndInstallsGoToTheJournal) {
    const std::string apk = DataDir() + "/update.apk";
    // An empty file is enough, but it must exist before RequestUpdate for the journal line to say
    // "present".
    std::FILE* f = std::fopen(apk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    JniBridge::ShowToastMsg("Wifi를 연결 해주세요.\n😀", 0);
    JniBridge::RecordNotification("010-1234-5678");
    JniBridge::SendSMS(0, "*28101012345678", "");
    JniBridge::RequestUpdate(apk);
    JniBridge::CheckNetwork();
    JniBridge::SetRecordInfo("a\tb");
    const std::string journal = Journal();
    // Each pattern starts at the first tab, leaving out what precedes it on the line. Line breaks
    // and tabs inside a text are written as \n and \t, so an entry stays on one line and its
    // fields stay separable.
    for (const std::string& line :
         {std::string("\ttoast\tWifi를 연결 해주세요.\\n😀\t0\n"),
          std::string("\tnotification\t010-1234-5678\n"),
          std::string("\tsms\t0\t*28101012345678\t\n"), "\tinstall\t" + apk + "\tpresent\n",
          std::string("\tcheck-network\twifi\n"), std::string("\trecord-info\ta\\tb\n")}) {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n---\n" << journal;
    }
}

// Calls the host's naming method directly with a fixed time, so whole names can be compared
// without patterns.
TEST_F(DeskHost, RecorderNamesFollowTheMaker) {
    struct Case {
        const char* maker;
        const char* name;
        bool twoNumber;
        const char* expected;
    };
    // For samsung a leading '*' is dropped. For lge the two-number flag adds a '#', so
    // "01012345678#" ends in "##". For xiaomi the flag changes nothing.
    const Case cases[] = {
        {"samsung", "01012345678", false, "통화 녹음 01012345678_240131_090005.m4a"},
        {"samsung", "홍길동", false, "통화 녹음 홍길동_240131_090005.m4a"},
        {"samsung", "*7701012345678", true, "통화 녹음 7701012345678_240131_090005.m4a"},
        {"lge", "01012345678#", true, "CALL_01012345678##_20240131_090005.m4a"},
        {"lge", "01012345678", false, "CALL_01012345678_20240131_090005.m4a"},
        {"xiaomi", "01012345678", true, "CALL_01012345678_20240131_090005.m4a"},
    };
    const char* helper = "kr/kavro/desk/Recorder";
    JNIEnv* env = Env();
    jclass recorder = Class(helper);
    jclass ldt = Class("java/time/LocalDateTime");
    ASSERT_NE(recorder, nullptr);
    jmethodID of = env->GetStaticMethodID(ldt, "of", "(IIIIII)Ljava/time/LocalDateTime;");
    jmethodID fileName = env->GetStaticMethodID(
        recorder, "fileName",
        "(Ljava/lang/String;Ljava/lang/String;ZLjava/time/LocalDateTime;)Ljava/lang/String;");
    // A failed lookup gives a null ID, which must not be passed to the call below.
    ASSERT_NE(fileName, nullptr);
    jobject at = env->CallStaticObjectMethod(ldt, of, 2024, 1, 31, 9, 0, 5);
    ExpectNoPendingException(env);
    for (const Case& c : cases) {
        jstring maker = kavro::engine::jni::NewJavaString(env, c.maker);
        jstring name = kavro::engine::jni::NewJavaString(env, c.name);
        // The variadic JNI call does not check its arguments, so they must follow the signature:
        // maker, name, boolean, time.
        auto result = static_cast<jstring>(env->CallStaticObjectMethod(
            recorder, fileName, maker, name, static_cast<jboolean>(c.twoNumber), at));
        // Checked before the result is converted, because most JNI functions must not be called
        // while an exception is pending.
        ExpectNoPendingException(env);
        EXPECT_EQ(kavro::engine::jni::JavaStringToUtf8(env, result), c.expected) << c.maker;
        // Local references would otherwise pile up over the rounds, since native code keeps them
        // until it returns to Java or the thread detaches.
        env->DeleteLocalRef(result);
        env->DeleteLocalRef(name);
        env->DeleteLocalRef(maker);
    }
    env->DeleteLocalRef(at);
}

// The control port speaks the same commands over loopback TCP.
TEST_F(DeskHost, ControlPortAnswersCommandLines) {
    const std::string portText = ReadFile(DataDir() + "/control.port");
    const int port = std::atoi(portText.c_str());
    // atoi gives 0 for a missing or unreadable file, so this check covers that too.
    ASSERT_GT(port, 0) << portText;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Limits each recv to five seconds, so a silent host fails the test instead of blocking it.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Sent in one go, so the port must split the lines itself and carry on after a command that
    // failed.
    const std::string script = "wifi off\nbogus\nbusy maybe\nquit\n";
    ASSERT_EQ(send(fd, script.data(), script.size(), 0), static_cast<ssize_t>(script.size()));
    std::string replies;
    char buf[512];
    // TCP keeps no message borders, so the replies may arrive in pieces. They are joined until the
    // connection closes or recv times out, in at most 100 reads.
    for (int i = 0; i < 100; ++i) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        replies.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_EQ(replies,
              "OK\nERR unknown command: bogus\n"
              "ERR java.lang.IllegalArgumentException: expected on or off, got 'maybe'\nOK bye\n");
    // The first command took effect on the same simulated phone that the bridge asks.
    EXPECT_FALSE(JniBridge::IsWifi());
}

}  // namespace
