// An agent's day as a test: a bounded number of random days (seeded, the seed printed), then the
// recorded days of days/ (each the shortest form of a day that once broke an invariant), each
// played against the console, the desktop host in this process's JVM and a kavro-sim child,
// and checked for the invariants of the calls.
//
// KAVRO_AGENT_DAY_SEED sets the first day's seed (default: from the clock); KAVRO_AGENT_DAY_DAYS
// the number of random days (default 12) and KAVRO_AGENT_DAY_SECONDS the time after which no
// further day starts (default 40; at least one day runs). A day has about 50 events. A failing day
// is printed with its events, ready for scripts/agent-day --replay FILE.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/agent_day/day_host.h"
#include "tests/agent_day/day_runner.h"

namespace kavro::agentday {
namespace {

constexpr size_t kEventsPerDay = 50;

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 ? value : fallback;
}

// The host's data folder of this process, removed at its end (KAVRO_KEEP_TEST_DATA keeps it).
std::string& Folder() {
    static std::string folder;
    return folder;
}

class AgentDayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (CDayHost::Started()) {
            return;
        }
        char folder[] = "/tmp/kavro-agent-day-test-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        Folder() = folder;
        std::string error;
        ASSERT_TRUE(CDayHost::Start(folder, &error)) << error;
    }
};

std::string Report(const CDayResult& result) {
    return DescribeFailure(result) + "  the day, for scripts/agent-day --replay FILE:\n" +
           FormatSequence(result.events, {"agent-day", "fails: " + [&] {
                                              std::string names;
                                              for (const std::string& n : result.Invariants()) {
                                                  names += n + " ";
                                              }
                                              return names;
                                          }()});
}

TEST_F(AgentDayTest, RandomDaysKeepTheInvariantsOfTheCalls) {
    ASSERT_TRUE(CDayHost::Started());
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const uint64_t seed = static_cast<uint64_t>(
        EnvNumber("KAVRO_AGENT_DAY_SEED", static_cast<long>(now % 1000000000)));
    const long days = EnvNumber("KAVRO_AGENT_DAY_DAYS", 12);
    const auto budget = std::chrono::seconds(EnvNumber("KAVRO_AGENT_DAY_SECONDS", 40));
    std::printf("agent-day: first seed %llu (KAVRO_AGENT_DAY_SEED=%llu repeats the choices)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    const auto began = std::chrono::steady_clock::now();
    long played = 0;
    size_t events = 0;
    for (long i = 0; i < days && (i == 0 || std::chrono::steady_clock::now() - began < budget);
         ++i) {
        const uint64_t daySeed = seed + static_cast<uint64_t>(i);
        const CDayResult result = PlayGeneratedDay(daySeed, kEventsPerDay);
        ++played;
        events += result.events.size();
        std::printf("agent-day: seed %llu: %s, %zu events, %zu calls, %zu requests, %.1f s\n",
                    static_cast<unsigned long long>(daySeed), result.Passed() ? "passed" : "FAILED",
                    result.events.size(), result.calls, result.requests, result.seconds);
        EXPECT_TRUE(result.Passed()) << "seed " << daySeed << "\n" << Report(result);
    }
    std::printf("agent-day: %ld days, %zu events in %.0f s\n", played, events,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

// The recorded days: each once ended with a broken invariant; replayed, each must keep them all.
TEST_F(AgentDayTest, RecordedDaysKeepTheInvariantsOfTheCalls) {
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(KAVRO_AGENT_DAY_DAYS)) {
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".day") {
                files.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no recorded days in " << KAVRO_AGENT_DAY_DAYS;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(KAVRO_AGENT_DAY_DAYS) + "/" + name);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<CDayEvent> events;
        std::string error;
        ASSERT_TRUE(ParseSequence(text.str(), &events, &error)) << error;
        const CDayResult result = ReplayDay(events);
        std::printf("agent-day: %s: %s, %.1f s\n", name.c_str(),
                    result.Passed() ? "passed" : "FAILED", result.seconds);
        EXPECT_TRUE(result.Passed()) << Report(result);
    }
}

}  // namespace
}  // namespace kavro::agentday

// The JVM's daemon threads run to the very end and may still be inside kavro_native: the
// process ends without its static destructors once the results are written.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!kavro::agentday::Folder().empty() && std::getenv("KAVRO_KEEP_TEST_DATA") == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(kavro::agentday::Folder(), ignored);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
