// The desktop host's telephony as the call workflows meet it: the recorder's file by maker seen
// by the no-answer watcher, an unanswered call hung up by the watcher, run-time SIM operator and
// maker, a host that reports a call end twice or without its text, and an inbound two-number
// call with its number forms.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "engine/ui_thread_queue.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/time_limits.h"
#include "host/entry_handlers.h"
#include "host/jni_bridge.h"
#include "tests/host/jvm_fixture.h"
#include "workflow/no_answer_watcher.h"

namespace fs = std::filesystem;
using namespace kavro::test;
using namespace std::chrono_literals;
using kavro::workflow::NoAnswerWatch;
using kavro::workflow::NoAnswerWatcher;

namespace {

constexpr char kN[] = "01012345678";

// Texts a handler receives on host threads.
class Events {
  public:
    void Add(std::string text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(text));
        m_cv.notify_all();
    }
    std::vector<std::string> Wait(size_t n, std::chrono::milliseconds limit = 10s) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, limit, [&] { return m_items.size() >= n; });
        return m_items;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_items;  // guarded by m_mutex
};

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    return names;
}

class DeskCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
        ASSERT_EQ(Control("reset"), "OK");
        kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
            h.ReturnNative = [](int, const std::string&) {};
        });
        JniBridge::CheckPermission();  // the configuration, directories included
        ASSERT_TRUE(WaitUntil([] { return kavro::engine::UiThreadQueue::Instance().Size() > 0; }));
        kavro::engine::UiThreadQueue::Instance().RunPending();
        for (const std::string& name : FileNames(g_strAutoRecordDir.Get()))
            fs::remove(fs::path(g_strAutoRecordDir.Get()) / name);
        kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
            h.DisconnectCall = [this](const std::string& t) { m_ends.Add(t); };
        });
        JniBridge::RegisterPhoneState(true);
    }
    void TearDown() override {
        Control("hangup");
        Control("reset");
        TimeLimits().Reset();
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
    }

    // The watch the make-call worker starts for number N, from what the host delivered.
    static NoAnswerWatch WatchFor(const std::string& n, bool twoNumber, int limitSeconds) {
        NoAnswerWatch w;
        w.recordDir = g_strAutoRecordDir.Get();
        w.deviceCompany = g_strDeviceCompany.Get();
        w.twoNumber = twoNumber;
        w.recordNumber = kavro::calls::RecordForm(n, twoNumber, g_strSimOperator.Get());
        w.limitSeconds = limitSeconds;
        return w;
    }

    Events m_ends;
};

TEST_F(DeskCalls, SimOperatorAndMakerChangeAtRunTimeAndReachTheConsole) {
    EXPECT_EQ(g_strSimOperator.Get(), "45005");
    ASSERT_EQ(Control("sim-operator 45008"), "OK");
    ASSERT_EQ(Control("maker lge"), "OK");
    EXPECT_EQ(g_strSimOperator.Get(), "45008");
    EXPECT_EQ(g_strDeviceCompany.Get(), "lge");
    const std::string status = Control("status");
    EXPECT_NE(status.find(" sim-operator=45008 maker=lge"), std::string::npos) << status;
    EXPECT_EQ(Control("maker"), "ERR maker needs one name");
    EXPECT_EQ(Control("sim-operator 45 008"), "ERR sim-operator needs one code");
    EXPECT_EQ(Control("end-report sometimes"), "ERR end-report once, twice or empty");
    ASSERT_EQ(Control("reset"), "OK");
    EXPECT_EQ(g_strSimOperator.Get(), "45005") << "reset delivers the start-up values again";
    EXPECT_EQ(g_strDeviceCompany.Get(), "samsung");
}

// The outbound call of an automatic run: dialled in its dial form, answered by the far end, the
// recorder's file under the maker's name appears, and the watcher that looks for the record
// form sees it.
TEST_F(DeskCalls, TheWatcherSeesTheRecordingTheHostMakesOnAnswerForEveryMaker) {
    struct Case {
        const char* maker;
        const char* simOperator;
        bool twoNumber;
        const char* file;  // pattern of the recording's name
    };
    const Case cases[] = {
        {"samsung", "45005", true, "통화 녹음 28101012345678_\\d{6}_\\d{6}\\.m4a"},
        {"lge", "45008", true, "CALL_7701012345678#_\\d{8}_\\d{6}\\.m4a"},
        {"lge", "45006", true, "CALL_01012345678##_\\d{8}_\\d{6}\\.m4a"},
        {"xiaomi", "45008", false, "CALL_01012345678_\\d{8}_\\d{6}\\.m4a"},
    };
    ASSERT_EQ(Control("answer-delay 150"), "OK");
    ASSERT_EQ(Control("talk-time 200"), "OK");
    size_t ends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " " + c.simOperator);
        ASSERT_EQ(Control(std::string("maker ") + c.maker), "OK");
        ASSERT_EQ(Control(std::string("sim-operator ") + c.simOperator), "OK");
        for (const std::string& name : FileNames(g_strAutoRecordDir.Get()))
            fs::remove(fs::path(g_strAutoRecordDir.Get()) / name);
        std::atomic<int> answered{0};
        std::atomic<int> hangUps{0};
        NoAnswerWatcher watcher(WatchFor(kN, c.twoNumber, 20),
                                {[&] { answered++; }, [&] { hangUps++; }});
        watcher.Start();
        const std::string dial = kavro::calls::DialForm(kN, c.twoNumber, g_strSimOperator.Get());
        const std::string info = "info-" + std::string(c.maker) + "-" + c.simOperator;
        JniBridge::SendCall(info, dial);
        EXPECT_EQ(watcher.Wait(20s), NoAnswerWatcher::Outcome::kAnswered);
        EXPECT_EQ(answered.load(), 1);
        EXPECT_EQ(hangUps.load(), 0);
        const auto texts = m_ends.Wait(++ends);
        ASSERT_EQ(texts.size(), ends);
        EXPECT_EQ(texts.back(), info) << "the end carries the first SendCall argument";
        const auto names = FileNames(g_strAutoRecordDir.Get());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(std::regex_match(names[0], std::regex(c.file))) << names[0];
        ASSERT_TRUE(WaitUntil([] { return JniBridge::IsIdle(); }));
    }
}

// Nobody answers: the watcher hangs up through DropCall once the limit and its grace have
// passed, and the host reports the end with the record information text.
TEST_F(DeskCalls, AnUnansweredCallIsHungUpByTheWatcherAndItsEndCarriesTheText) {
    ASSERT_EQ(Control("answer-delay -1"), "OK");
    TimeLimits().nNoAnswerGraceMs = 300;
    const std::string dial = kavro::calls::DialForm(kN, false, g_strSimOperator.Get());
    NoAnswerWatcher watcher(WatchFor(kN, false, 0), {[] {}, [dial] { JniBridge::DropCall(dial); }});
    watcher.Start();
    JniBridge::SendCall("unanswered-info", dial);
    EXPECT_EQ(watcher.Wait(20s), NoAnswerWatcher::Outcome::kHungUp);
    EXPECT_EQ(m_ends.Wait(1), std::vector<std::string>{"unanswered-info"});
    EXPECT_TRUE(FileNames(g_strAutoRecordDir.Get()).empty()) << "no recording without an answer";
    EXPECT_NE(ReadFile(DataDir() + "/journal.txt").find("\tcall-end\tdrop\t" + dial + "\t0\t"),
              std::string::npos);
}

TEST_F(DeskCalls, AHostCanEndACallTwiceOrWithoutItsText) {
    const std::string journal = DataDir() + "/journal.txt";
    const size_t journalBefore = ReadFile(journal).size();
    ASSERT_EQ(Control("answer-delay -1"), "OK");
    ASSERT_EQ(Control("end-report twice"), "OK");
    JniBridge::SendCall("twice-info", kN);
    ASSERT_EQ(Control("hangup"), "OK");
    EXPECT_EQ(m_ends.Wait(2), (std::vector<std::string>{"twice-info", "twice-info"}));

    ASSERT_EQ(Control("end-report empty"), "OK");
    JniBridge::SendCall("lost-info", kN);
    JniBridge::DropCall(kN);
    EXPECT_EQ(m_ends.Wait(3).back(), "");

    // A busy phone refuses the call and reports its end the same way.
    ASSERT_EQ(Control("end-report once"), "OK");
    ASSERT_EQ(Control("busy on"), "OK");
    JniBridge::SendCall("busy-info", kN);
    EXPECT_EQ(m_ends.Wait(4).back(), "busy-info");
    ASSERT_EQ(Control("busy off"), "OK");

    // And a call end out of nowhere, with or without a text.
    ASSERT_EQ(Control("disconnect stray__text"), "OK");
    EXPECT_EQ(m_ends.Wait(5).back(), "stray__text");
    ASSERT_EQ(Control("disconnect"), "OK");
    const auto all = m_ends.Wait(6);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.back(), "");

    // Every report is journalled just before the console hears it, and the host counts the
    // reports still running on their threads.
    ASSERT_TRUE(WaitUntil([] { return Control("status").find(" reports=0") != std::string::npos; }))
        << Control("status");
    std::vector<std::string> reported;
    const std::string added = ReadFile(journal).substr(journalBefore);
    for (size_t at = 0; (at = added.find("\tend-report\t", at)) != std::string::npos;) {
        at += 12;
        reported.push_back(added.substr(at, added.find('\n', at) - at));
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"twice-info", "twice-info", "", "busy-info",
                                                  "stray__text", ""}));
}

// SIM operator "45008": the phone reports "*77" and the caller's digits. The panel gets the
// digits, the record information text "77" and the digits, and the host hands that text back.
TEST_F(DeskCalls, AnInboundTwoNumberCallGivesTheDigitsToThePanelAndTheRecordForm) {
    ASSERT_EQ(Control("sim-operator 45008"), "OK");
    Events incoming;
    Events offhook;
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.IncomingNumber = [&](const std::string& n) { incoming.Add(n); };
    });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.InboundOffhook = [&] { offhook.Add("offhook"); };
    });
    ASSERT_EQ(Control("incoming *7701012345678"), "OK");
    const auto numbers = incoming.Wait(1);
    ASSERT_EQ(numbers.size(), 1u);
    std::string panel = numbers[0];
    kavro::calls::SubtractPrefixFull(panel, g_strSimOperator.Get());
    EXPECT_EQ(panel, kN);
    ASSERT_EQ(Control("answer"), "OK");
    ASSERT_EQ(offhook.Wait(1).size(), 1u);
    const std::string text = kavro::calls::BuildInboundRecordInfo(
        kavro::calls::RecordIdentity{"10.0.0.5", "agent", "svc", "상담원", g_strPhoneNumber.Get()},
        "20240131090005000042",
        kavro::calls::InboundRecordNumber(numbers[0], g_strSimOperator.Get()), CMyTime());
    JniBridge::SendInboundFile(text);
    ASSERT_EQ(Control("hangup"), "OK");
    const auto ends = m_ends.Wait(1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], text);
    EXPECT_EQ(kavro::calls::RecordLine(ends[0]).Item(kavro::calls::kItemCustomer), "7701012345678");
    EXPECT_EQ(kavro::calls::CallEndNumber(ends[0], true, g_strSimOperator.Get()), kN);
    // The call end stores it in the host's record-text folder, where the sweep will find it.
    CMyTime start;
    start.AddSecond(-30);
    const auto file =
        kavro::calls::WriteRecordInfoFile(g_strAutoRecordTxtDir.Get(), start, CMyTime(), ends[0]);
    ASSERT_EQ(file.result, kavro::calls::RecordFileResult::kWritten) << file.error;
    EXPECT_TRUE(kavro::calls::IsRecordInfoFileName(fs::path(file.path).filename().string()));
    EXPECT_EQ(ReadFile(file.path), text);
    fs::remove(file.path);
    const auto names = FileNames(g_strAutoRecordDir.Get());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(names[0], std::regex("통화 녹음 7701012345678_\\d{6}_\\d{6}\\.m4a")))
        << names[0];
}

}  // namespace
