// The launcher of the simulator: a test that crashes takes its kavro-sim with it, and its
// folder is removed by the next test that makes one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/config_file.h"
#include "tests/sim/sim_process.h"

namespace kavro::simtest {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TEST(SimLauncher, ASimulatorDiesWithItsCrashedTestAndItsFolderGoesAtTheNextStart) {
#if defined(__linux__) && defined(SYS_pidfd_open)
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);  // the simulator must not keep it open
    // A fork of this test on purpose, outside the launcher under test: the crashing test.
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // The crashing test: starts a simulator, reports it, and dies without any cleanup.
        ::close(report[0]);
        auto* sim = new SimProcess;  // never destroyed, as in a crash
        std::string error;
        std::string line = "0 none\n";
        if (sim->Start({}, &error)) {
            line = std::to_string(sim->Pid()) + " " + sim->Dir() + "\n";
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], line.data(), line.size());
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; text.find('\n') == std::string::npos &&
                    (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    EXPECT_TRUE(WIFSIGNALED(status));
    const pid_t simPid = static_cast<pid_t>(std::stol(text));
    const std::string dir = text.substr(text.find(' ') + 1, text.find('\n') - text.find(' ') - 1);
    ASSERT_GT(simPid, 0) << "the crashing test could not start kavro-sim";

    // The simulator ends on its own (bounded wait on a process descriptor, no polling).
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, simPid, 0));
    if (pidfd >= 0) {
        struct pollfd p {
            pidfd, POLLIN, 0
        };
        const bool ended = ::poll(&p, 1, 30000) == 1;
        EXPECT_TRUE(ended) << "kavro-sim outlived its test";
        if (!ended) {
            ::kill(simPid, SIGKILL);
        }
        ::close(pidfd);
    } else {
        EXPECT_EQ(errno, ESRCH) << "kavro-sim outlived its test";
    }
    // (Another test running at the same time may already have removed the folder.)
    {
        TempDir next;
        EXPECT_FALSE(next.Path().empty());
        EXPECT_FALSE(Exists(dir)) << dir << " of a dead test is still there";
        EXPECT_TRUE(Exists(next.Path()));
    }
#else
    GTEST_SKIP() << "needs Linux process descriptors";
#endif
}

TEST(SimLauncher, ProgramsRunBehindTheEmulatorOfTheEnvironment) {
    TempDir dir;
    // An "emulator" that notes what it was asked to run, then runs it (behind the emulator
    // these tests themselves may run under).
    const char* outer = std::getenv("KAVRO_TEST_EMULATOR");
    const std::string previous = outer != nullptr ? outer : "";
    const std::string marker = dir.Path() + "/ran";
    const std::string wrapper = dir.Write(
        "emulate", "#!/bin/sh\necho \"$@\" > '" + marker + "'\nexec " + previous + " \"$@\"\n",
        0700);
    ASSERT_EQ(::setenv("KAVRO_TEST_EMULATOR", (wrapper + " ").c_str(), 1), 0);
    const RunResult r = RunProgram({SimBinary(), "--help"}, "");
    SimProcess sim;
    std::string error;
    const bool started = sim.Start({}, &error);
    if (outer != nullptr) {
        ::setenv("KAVRO_TEST_EMULATOR", previous.c_str(), 1);
    } else {
        ::unsetenv("KAVRO_TEST_EMULATOR");
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("--listen"), std::string::npos);
    ASSERT_TRUE(started) << error;
    EXPECT_EQ(sim.Stop(), 0);
    std::string noted;
    ASSERT_TRUE(ReadWholeFile(marker, &noted, &error)) << error;
    EXPECT_EQ(noted.rfind(SimBinary() + " --port 0", 0), 0u) << noted;
}

TEST(SimLauncher, FoldersOfLiveTestsStay) {
    TempDir mine;
    TempDir another;  // a second one made while the first is in use
    EXPECT_TRUE(Exists(mine.Path()));
    EXPECT_TRUE(Exists(another.Path()));
}

}  // namespace
}  // namespace kavro::simtest
