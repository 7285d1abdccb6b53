// The debug channel's two destinations: the capture sink when one is installed, otherwise the
// output the platform layer chose (stderr unless it chose another).
#include "engine/debug_log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

namespace kavro::engine {
namespace {

// What the stand-in platform output received; written under the channel's lock.
std::vector<std::string>& PlatformLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A plain function has no captures, so it reaches its storage through PlatformLines. It stores a
// copy of the text.
void RecordPlatformLine(const char* line) {
    PlatformLines().emplace_back(line);
}

// The debug channel's settings are shared by the whole process, so the fixture sets them before a
// test and puts back sink, output and switch afterwards.
class DebugOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The vector is static and would otherwise still hold the lines of the previous test.
        PlatformLines().clear();
        SetDebugToStderr(true);
        SetDebugOutput(&RecordPlatformLine);
    }
    void TearDown() override {
        // A test may end with its sink still installed, and that sink refers to a local vector
        // that is gone by now.
        SetDebugSink(nullptr);
        SetDebugOutput(nullptr);
        SetDebugToStderr(true);
    }
};

TEST_F(DebugOutputTest, LinesGoToTheOutputThePlatformChose) {
    DebugLog("socket %d sent %zu bytes", 7, static_cast<size_t>(120));
    // The text must not pass through formatting: its %s has no argument to go with it.
    DebugLogText("100% verbatim %s");
    EXPECT_EQ(PlatformLines(),
              (std::vector<std::string>{"socket 7 sent 120 bytes", "100% verbatim %s"}));
}

TEST_F(DebugOutputTest, ACaptureSinkTakesTheLinesInsteadUntilItIsRemoved) {
    std::vector<std::string> captured;
    SetDebugSink([&](const std::string& line) { captured.push_back(line); });
    DebugLog("captured %d", 1);
    SetDebugSink(nullptr);
    DebugLog("platform %d", 2);
    EXPECT_EQ(captured, std::vector<std::string>{"captured 1"});
    EXPECT_EQ(PlatformLines(), std::vector<std::string>{"platform 2"});
}

TEST_F(DebugOutputTest, TurningThePlatformOutputOffSilencesItButNotASink) {
    SetDebugToStderr(false);
    // With no sink and the output off the line is lost, not kept for a later sink.
    DebugLog("dropped");
    std::vector<std::string> captured;
    SetDebugSink([&](const std::string& line) { captured.push_back(line); });
    DebugLog("kept");
    EXPECT_TRUE(PlatformLines().empty());
    EXPECT_EQ(captured, std::vector<std::string>{"kept"});
}

TEST_F(DebugOutputTest, NoOutputRestoresStderr) {
    SetDebugOutput(nullptr);
    ::testing::internal::CaptureStderr();
    DebugLog("to stderr %d", 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The prefix and the newline belong to the stderr output; the platform function gets the bare
    // line.
    EXPECT_EQ(err, "[debug] to stderr 3\n");
    EXPECT_TRUE(PlatformLines().empty());
}

// Lines are formatted into a small buffer when they fit and again at their exact length when
// they do not: every length around that buffer's size comes out whole.
TEST(FormatTextTest, EveryLengthComesOutWhole) {
    auto format = [](const char* f, ...) {
        va_list args;
        va_start(args, f);
        std::string text = FormatTextV(f, args);
        va_end(args);
        return text;
    };
    for (size_t n : {0u, 1u, 500u, 509u, 510u, 511u, 512u, 513u, 4096u, 70000u}) {
        const std::string body(n, 'x');
        EXPECT_EQ("[" + body + "]", format("[%s]", body.c_str())) << n;
    }
    EXPECT_EQ("", format("%s", ""));
    EXPECT_EQ("7 % 100%", format("%d %% %s", 7, "100%"));
}

}  // namespace
}  // namespace kavro::engine
