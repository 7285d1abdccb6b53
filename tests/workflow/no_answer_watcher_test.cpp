// The no-answer watcher of automatic calls, against real files in a folder of the test: the
// recorder's names by maker, the time stamps, the marker file, the hang-up after the limit, the
// cancel, the log lines, in both the inotify and the fallback mode.
#include "workflow/no_answer_watcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/time_limits.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kavro::workflow::AnswerCandidateNames;
using kavro::workflow::AnswerFileNames;
using kavro::workflow::NoAnswerWatch;
using kavro::workflow::NoAnswerWatcher;
using Mode = NoAnswerWatcher::Mode;
using Outcome = NoAnswerWatcher::Outcome;

namespace {

// 2024-01-31 09:00:05 in the test's zone (KST, no daylight saving).
constexpr std::time_t kT = 1706659205;
// Eleven digits, so this number also has a grouped form, 010-1234-5678, and the recorder may use
// either in a file name.
constexpr char kNumber[] = "01012345678";
// What a grace of this length takes: long enough for slow sanitizer runs to create a file in.
constexpr int kGraceMs = 300;

// Append mode creates a missing file and keeps the content of an existing one. With empty content
// an existing file gets no new bytes, so a test that needs a visible change passes some text. The
// stream is a temporary and closes the file before the function returns.
void Touch(const fs::path& path, const std::string& content = "") {
    std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// in the test.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the callbacks (watch thread) for the test thread.
struct Calls {
    std::atomic<int> answered{0};
    std::atomic<int> hangUps{0};
    // Both lambdas keep a pointer to this object, so it has to outlive the watcher. The tests
    // declare their Calls before the watcher, which makes the watcher go first.
    NoAnswerWatcher::Callbacks Make() {
        return {[this] { answered++; }, [this] { hangUps++; }};
    }
};

// Each TEST_P below runs once for each mode, so the inotify and the polling way have to give the
// same results.
class NoAnswerWatcherTest : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        // In this notation "KST-9" means nine hours ahead of UTC. The file names carry local time,
        // so kT reads 090005 only in this zone; tzset makes the change take effect.
        setenv("TZ", "KST-9", 1);
        tzset();
        char tmpl[] = "/tmp/kavro-watch-XXXXXX";
        // mkdtemp writes the final name into the array it is given, which is why tmpl is a local
        // array and not a string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        m_dir = m_root / "Call";
        fs::create_directories(m_dir);
        // The log has a folder beside the recordings, so writing it causes no events in the
        // watched one.
        fs::create_directories(m_root / "Log");
        g_strLogDir.Set((m_root / "Log").string());
        g_strPhoneNumber.Set("01055554444");
        // The limits are shared by the whole process, so TearDown resets them; otherwise the short
        // grace would leak into later tests.
        TimeLimits().nNoAnswerGraceMs = kGraceMs;
    }
    void TearDown() override {
        TimeLimits().Reset();
        g_strLogDir.Set("");
        fs::remove_all(m_root);
    }

    NoAnswerWatch Watch(const std::string& maker = "samsung") const {
        NoAnswerWatch w;
        w.recordDir = m_dir.string();
        w.deviceCompany = maker;
        w.recordNumber = kNumber;
        // With 0 only the grace of 300 ms is left before the hang-up. Tests that expect an answer
        // raise the limit so that the hang-up cannot come first.
        w.limitSeconds = 0;
        return w;
    }
    // A clock that stands still keeps the expected stamps the same however slowly the test runs.
    static NoAnswerWatcher::WallClock Fixed() {
        return [] { return kT; };
    }
    std::string Log() const { return Slurp(CurrentLogFilePath()); }

    fs::path m_root;
    fs::path m_dir;
};

// Runs without the fixture, so it sets the zone itself before any stamp is made.
TEST(NoAnswerNames, CandidatesAndFileNamesFollowTheMakerAndTheStamp) {
    setenv("TZ", "KST-9", 1);
    tzset();
    NoAnswerWatch w;
    w.recordNumber = kNumber;
    w.deviceCompany = "samsung";
    EXPECT_EQ(AnswerCandidateNames(w), (std::vector<std::string>{kNumber, "010-1234-5678"}));
    // Each candidate name is paired with both extensions, the plain number first: two names times
    // two extensions give four files.
    EXPECT_EQ(AnswerFileNames(w, kT),
              (std::vector<std::string>{"통화 녹음 01012345678_240131_090005.m4a",
                                        "통화 녹음 01012345678_240131_090005.voicecall",
                                        "통화 녹음 010-1234-5678_240131_090005.m4a",
                                        "통화 녹음 010-1234-5678_240131_090005.voicecall"}));
    w.deviceCompany = "lge";
    w.twoNumber = true;
    w.recordNumber = "7701012345678";  // 13 digits have no grouped form
    // One second before kT gives 090004. This maker's names have a four-digit year, and twoNumber
    // adds the "#" after the number.
    EXPECT_EQ(AnswerFileNames(w, kT - 1),
              (std::vector<std::string>{"CALL_7701012345678#_20240131_090004.m4a",
                                        "CALL_7701012345678#_20240131_090004.voicecall"}));
    w.twoNumber = false;
    EXPECT_EQ(AnswerFileNames(w, kT)[0], "CALL_7701012345678_20240131_090005.m4a");
    w.deviceCompany = "LGE";  // compared exactly
    w.twoNumber = true;
    EXPECT_EQ(AnswerFileNames(w, kT)[0], "CALL_7701012345678_20240131_090005.m4a");
    w.contactName = "홍길동";
    // A contact name replaces the number altogether; neither the plain nor the grouped form is
    // left as a candidate.
    EXPECT_EQ(AnswerCandidateNames(w), std::vector<std::string>{"홍길동"});
    w.contactName = "../홍";  // no folder entry can be named so
    EXPECT_TRUE(AnswerFileNames(w, kT).empty());
}

struct FileCase {
    const char* maker;
    bool twoNumber;
    const char* number;
    const char* contact;
    const char* file;
    bool answers;
};

TEST_P(NoAnswerWatcherTest, TheRecordersFileAnswersTheCallOnlyUnderItsOwnName) {
    // With the clock at 090005 the stamps 090005 and 090004 count and 090003 does not. In the
    // xiaomi case that answers, the "#" is already part of the number, and the file name holds
    // just one.
    const FileCase cases[] = {
        {"samsung", false, kNumber, "", "통화 녹음 01012345678_240131_090005.m4a", true},
        {"samsung", false, kNumber, "", "통화 녹음 010-1234-5678_240131_090004.voicecall", true},
        {"lge", true, "7701012345678", "", "CALL_7701012345678#_20240131_090005.m4a", true},
        {"xiaomi", true, "01012345678#", "", "CALL_01012345678#_20240131_090004.m4a", true},
        {"samsung", false, kNumber, "홍길동", "통화 녹음 홍길동_240131_090005.m4a", true},
        // Not this call: another name, an older stamp, a "#" the maker does not add.
        {"samsung", false, kNumber, "홍길동", "통화 녹음 01012345678_240131_090005.m4a", false},
        {"samsung", false, kNumber, "", "통화 녹음 01012345678_240131_090003.m4a", false},
        {"lge", false, kNumber, "", "CALL_01012345678#_20240131_090005.m4a", false},
        {"xiaomi", false, kNumber, "", "통화 녹음 01012345678_240131_090005.m4a", false},
        {"samsung", false, kNumber, "", "통화 녹음 01012345678_240131_090005.m4a.part", false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + " " + c.file);
        // Because the clock stands still, a file from an earlier case would still have a matching
        // stamp and could answer this one.
        for (const auto& e : fs::directory_iterator(m_dir))
            fs::remove(e.path());
        NoAnswerWatch w = Watch(c.maker);
        w.twoNumber = c.twoNumber;
        w.recordNumber = c.number;
        w.contactName = c.contact;
        w.limitSeconds = c.answers ? 20 : 0;  // a missed answer fails by a hang-up, not a hang
        Calls calls;
        NoAnswerWatcher watcher(w, calls.Make(), GetParam(), Fixed());
        // Taken before Start, so the measured time cannot come out shorter than the wait itself.
        const auto started = std::chrono::steady_clock::now();
        watcher.Start();
        std::this_thread::sleep_for(20ms);  // the file appears while the call rings
        Touch(m_dir / c.file);
        // 30 seconds is longer than the 20-second limit plus the grace, so a missed file is
        // reported as a hang-up and not as a wait that ran out.
        const Outcome outcome = watcher.Wait(30s);
        EXPECT_EQ(outcome, c.answers ? Outcome::kAnswered : Outcome::kHungUp);
        EXPECT_EQ(calls.answered.load(), c.answers ? 1 : 0);
        EXPECT_EQ(calls.hangUps.load(), c.answers ? 0 : 1);
        if (!c.answers) {
            // Only the lower bound is checked; an upper one would fail on a slow machine.
            EXPECT_GE(std::chrono::steady_clock::now() - started,
                      std::chrono::milliseconds(kGraceMs))
                << "not before the limit and its grace";
        }
    }
}

TEST_P(NoAnswerWatcherTest, UnansweredCallIsHungUpOnceWithItsLogLines) {
    Calls calls;
    NoAnswerWatcher watcher(Watch(), calls.Make(), GetParam(), Fixed());
    watcher.Start();
    EXPECT_EQ(watcher.Wait(30s), Outcome::kHungUp);
    EXPECT_EQ(calls.hangUps.load(), 1);
    EXPECT_EQ(calls.answered.load(), 0);
    // Once an outcome is fixed, Cancel changes nothing and says so with false.
    EXPECT_FALSE(watcher.Cancel()) << "already decided";
    const std::string log = Log();
    const size_t start = log.find("DisconnectThreadTime start");
    const size_t auto_ = log.find("DisconnectThreadTime (auto call)");
    const size_t end = log.find("DisconnectThreadTime End");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(auto_, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_LT(start, auto_);
    EXPECT_LT(auto_, end);
    // This entry belongs to an answered call; the next test expects it.
    EXPECT_EQ(log.find("SendOutboundOffhook"), std::string::npos);
}

TEST_P(NoAnswerWatcherTest, AnsweredCallEndsTheWatchWithoutTheEndLine) {
    // inotify reports only what happens after it was set up, so a file that is already there has
    // to be found by looking into the folder.
    Touch(m_dir / "통화 녹음 010-1234-5678_240131_090005.m4a");  // made before the watch began
    Calls calls;
    NoAnswerWatch w = Watch();
    w.limitSeconds = 20;
    NoAnswerWatcher watcher(w, calls.Make(), GetParam(), Fixed());
    watcher.Start();
    EXPECT_EQ(watcher.Wait(30s), Outcome::kAnswered);
    EXPECT_EQ(calls.answered.load(), 1);
    EXPECT_EQ(calls.hangUps.load(), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("SendOutboundOffhook"), std::string::npos) << log;
    // The end line is written after a hang-up or a cancel, but not after an answer.
    EXPECT_EQ(log.find("DisconnectThreadTime End"), std::string::npos) << log;
}

TEST_P(NoAnswerWatcherTest, CancelEndsTheWatchAndNoCallbackRunsAfterIt) {
    Calls calls;
    NoAnswerWatch w = Watch();
    // 60 seconds is longer than the 30-second wait below, so the cancel is what ends this watch.
    w.limitSeconds = 60;
    NoAnswerWatcher watcher(w, calls.Make(), GetParam(), Fixed());
    watcher.Start();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(watcher.Cancel());
    // Only the first call cancels; the second finds the outcome already fixed.
    EXPECT_FALSE(watcher.Cancel());
    EXPECT_EQ(watcher.Wait(30s), Outcome::kCancelled);
    // The name and stamp would answer the call if the watch were still running, so the counts of 0
    // below show that it no longer reacts.
    Touch(m_dir / "통화 녹음 01012345678_240131_090005.m4a");
    EXPECT_EQ(calls.answered.load(), 0);
    EXPECT_EQ(calls.hangUps.load(), 0);
    EXPECT_NE(Log().find("DisconnectThreadTime End"), std::string::npos);

    // Cancelled before it started: it never starts.
    Calls idle;
    NoAnswerWatcher never(w, idle.Make(), GetParam(), Fixed());
    // The cancel already decides the outcome, so Start has nothing left to do and Wait returns
    // kCancelled.
    EXPECT_TRUE(never.Cancel());
    never.Start();
    EXPECT_EQ(never.Wait(1s), Outcome::kCancelled);
}

TEST_P(NoAnswerWatcherTest, TheMarkerFileCountsOnlyWhenItAppearsOrChangesDuringTheCall) {
    struct Case {
        const char* what;
        bool presentBefore;
        bool touchDuring;
        bool answers;
    };
    const Case cases[] = {
        {"left over from an earlier call", true, false, false},
        {"written to during the call", true, true, true},
        {"made during the call", false, true, true},
    };
    const fs::path marker = m_dir / kavro::workflow::kVoiceCallMarker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that does not exist is no error, so the first round needs no special
        // case.
        fs::remove(marker);
        if (c.presentBefore)
            Touch(marker, "old");
        NoAnswerWatch w = Watch();
        w.limitSeconds = c.answers ? 20 : 0;
        Calls calls;
        NoAnswerWatcher watcher(w, calls.Make(), GetParam(), Fixed());
        watcher.Start();
        // Gives the watch time to begin, so that the write below falls within the call.
        std::this_thread::sleep_for(20ms);
        if (c.touchDuring)
            Touch(marker, "x");
        EXPECT_EQ(watcher.Wait(30s), c.answers ? Outcome::kAnswered : Outcome::kHungUp);
        // The leftover marker must end in a hang-up with a count of 0, although the file was there
        // all the time.
        EXPECT_EQ(calls.answered.load(), c.answers ? 1 : 0);
    }
}

TEST_P(NoAnswerWatcherTest, AFolderThatAppearsOnlyDuringTheCallIsStillWatched) {
    // The fixture has already made the folder, so it is taken away again before the watch begins.
    fs::remove_all(m_dir);
    NoAnswerWatch w = Watch();
    w.limitSeconds = 20;
    Calls calls;
    NoAnswerWatcher watcher(w, calls.Make(), GetParam(), Fixed());
    watcher.Start();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(watcher.UsesInotify()) << "nothing to watch: the paths are checked";
    fs::create_directories(m_dir);
    Touch(m_dir / "통화 녹음 01012345678_240131_090005.m4a");
    EXPECT_EQ(watcher.Wait(30s), Outcome::kAnswered);
}

#if defined(__linux__)
// inotify exists only on Linux, hence the #if. The test stands apart from the fixture because it
// needs kBest alone, and so it sets up its own zone and folder.
TEST(NoAnswerWatcherInotify, TheBestModeWatchesThroughInotifyAndFallsBackWhenTheFolderGoes) {
    setenv("TZ", "KST-9", 1);
    tzset();
    char tmpl[] = "/tmp/kavro-watch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    NoAnswerWatch w;
    w.recordDir = dir.string();
    w.deviceCompany = "samsung";
    w.recordNumber = kNumber;
    w.limitSeconds = 20;
    Calls calls;
    NoAnswerWatcher watcher(w, calls.Make(), Mode::kBest, [] { return kT; });
    watcher.Start();
    // Waits (bounded) until the watch reports the mode wanted.
    auto until = [&](bool inotify) {
        // At most 10000 rounds of 1 ms or a little more, so roughly ten seconds before it gives up
        // instead of hanging.
        for (int i = 0; i < 10000 && watcher.UsesInotify() != inotify; ++i)
            std::this_thread::sleep_for(1ms);
        return watcher.UsesInotify() == inotify;
    };
    // Has to hold before the folder is removed; otherwise the fallback below would prove nothing.
    ASSERT_TRUE(until(true));
    // The folder is replaced during the call: the new one is checked path by path.
    fs::remove_all(dir);
    // An inotify watch belongs to the directory itself and not to its path. The new folder has the
    // same name but is another directory, so the old watch reports nothing from it.
    fs::create_directories(dir);
    // Waits for the change of mode before the file is made, so that the answer below is found by
    // the path checks.
    EXPECT_TRUE(until(false));
    Touch(dir / "통화 녹음 01012345678_240131_090005.m4a");
    EXPECT_EQ(watcher.Wait(30s), Outcome::kAnswered);
    fs::remove_all(dir);
}
#endif

TEST_P(NoAnswerWatcherTest,
       ACancelledWatchDecidesNothingAndOneDestroyedFromItsCallbackDoesNotHang) {
    Calls first;
    Calls second;
    NoAnswerWatch w = Watch();
    w.limitSeconds = 60;
    // The call controller cancels the watch of a call before the next call's watch starts.
    auto replaced = std::make_unique<NoAnswerWatcher>(w, first.Make(), GetParam());
    replaced->Start();
    EXPECT_TRUE(replaced->Cancel()) << "it had not decided";
    EXPECT_EQ(replaced->Wait(10s), Outcome::kCancelled);
    w.limitSeconds = 0;
    std::mutex m;
    std::condition_variable cv;
    bool destroyed = false;  // guarded by m
    std::unique_ptr<NoAnswerWatcher> watcher;
    watcher = std::make_unique<NoAnswerWatcher>(
        w,
        NoAnswerWatcher::Callbacks{[] {},
                                   [&] {
                                       second.hangUps++;
                                       // The owner lets go
                                       // on this very
                                       // thread.
                                       watcher.reset();
                                       std::lock_guard<std::mutex> lock(m);
                                       destroyed = true;
                                       cv.notify_all();
                                   }},
        GetParam());
    watcher->Start();
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return destroyed; }));
    EXPECT_EQ(second.hangUps.load(), 1);
    EXPECT_EQ(first.hangUps.load() + first.answered.load(), 0)
        << "the cancelled watch called nothing";
}

// The hang-up waits for the limit plus the production grace of three seconds (the other tests
// shorten the grace).
TEST(NoAnswerGrace, TheHangUpComesThreeSecondsAfterTheLimit) {
    TimeLimits().Reset();
    const fs::path dir = fs::temp_directory_path() / ("kavro-grace-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    NoAnswerWatch w;
    w.recordDir = dir.string();
    w.deviceCompany = "samsung";
    w.recordNumber = "01012345678";
    w.limitSeconds = 0;
    std::atomic<int> hangUps{0};
    NoAnswerWatcher watcher(w, {[] {}, [&] { hangUps++; }}, NoAnswerWatcher::Mode::kBest);
    const auto started = std::chrono::steady_clock::now();
    watcher.Start();
    EXPECT_EQ(watcher.Wait(std::chrono::milliseconds(2800)), NoAnswerWatcher::Outcome::kRunning);
    EXPECT_EQ(hangUps.load(), 0);
    EXPECT_EQ(watcher.Wait(std::chrono::seconds(20)), NoAnswerWatcher::Outcome::kHungUp);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
    EXPECT_EQ(hangUps.load(), 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Modes, NoAnswerWatcherTest, ::testing::Values(Mode::kBest, Mode::kPoll),
                         [](const ::testing::TestParamInfo<Mode>& param) {
                             // The returned word becomes the end of each test's name, so a failure
                             // shows which mode it came from.
                             return param.param == Mode::kBest ? std::string("Best")
                                                               : std::string("Poll");
                         });

}  // namespace
