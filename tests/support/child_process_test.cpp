// The child processes of the tests: a stop ends the whole process group, also what ignores
// SIGTERM; a test that dies takes its children with it; announced lines are whole lines; the
// output after them reaches its file; programs run to their end with their input, their own
// standard error, a time limit and no SIGPIPE for the test; and the temporary folders of dead
// tests go.
#include "tests/support/child_process.h"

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

#include "tests/support/temp_folder.h"

namespace kavro::testsupport {
namespace {

// Whether pid (not a child of this process) ends within ms; on a process descriptor.
bool EndsWithin(pid_t pid, int ms) {
#if defined(__linux__) && defined(SYS_pidfd_open)
    // pid is a grandchild or an orphan here, so waitpid cannot wait for it. A process descriptor
    // can: it polls readable once the process has ended, even while it is still an unreaped
    // zombie.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // ESRCH: the process has ended and been reaped already, which counts as ended.
        return errno == ESRCH;
    }
    struct pollfd p {
        pidfd, POLLIN, 0
    };
    const bool ended = ::poll(&p, 1, ms) == 1;
    ::close(pidfd);
    // A survivor is killed, so that a failed expectation does not leave a ten-minute sleep behind.
    if (!ended) {
        ::kill(pid, SIGKILL);
    }
    return ended;
#else
    (void)pid;
    (void)ms;
    return true;
#endif
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

// Sets an environment variable for the life of the object.
class CEnvSetting {
  public:
    CEnvSetting(const char* name, const std::string& value) : m_name(name) {
        const char* now = std::getenv(name);
        m_bHad = now != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv gave. m_bHad keeps an
        // unset variable apart from an empty one, as both leave m_previous empty.
        m_previous = m_bHad ? now : "";
        ::setenv(name, value.c_str(), 1);
    }
    ~CEnvSetting() {
        if (m_bHad) {
            ::setenv(m_name, m_previous.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    // A copy would restore the variable a second time, perhaps in the middle of another setting's
    // life.
    CEnvSetting(const CEnvSetting&) = delete;
    CEnvSetting& operator=(const CEnvSetting&) = delete;

  private:
    // The pointer is kept, not the text: the name must outlive the object, as a string literal
    // does.
    const char* m_name;
    bool m_bHad = false;
    std::string m_previous;
};

CChildSpec Shell(const std::string& script) {
    CChildSpec spec;
    // The path holds a '/', so PATH is not searched. The other fields keep their defaults:
    // standard error joins standard output in the one pipe, and standard input is /dev/null.
    spec.argv = {"/bin/sh", "-c", script};
    return spec;
}

// Starts script and waits for its line holding text; returns that line.
std::string StartAndAwait(CChildProcess& child, const std::string& script,
                          const std::string& text) {
    std::string error;
    std::string line;
    // EXPECT_, because the ASSERT_ macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_TRUE(child.Start(Shell(script), &error)) << error;
    EXPECT_TRUE(child.WaitForLine(text, 10000, &line, &error)) << error;
    return line;
}

TEST(ChildProcess, StopEndsTheWholeGroupAlsoAHelperThatIgnoresTerm) {
    CChildProcess child;
    // The helper ignores SIGTERM (as it was when the helper started); the shell does not.
    const std::string line = StartAndAwait(
        child, "trap '' TERM; sleep 600 & trap - TERM; echo \"helper $!\"; wait", "helper ");
    // The returned line begins at the searched text, so 7 skips "helper ": "helper 4321" gives
    // 4321.
    const pid_t helper = static_cast<pid_t>(std::atol(line.c_str() + 7));
    ASSERT_GT(helper, 0) << line;
    EXPECT_EQ(child.Stop(), -1) << "the shell ends by SIGTERM";
    EXPECT_FALSE(child.Running());
    // The helper ignored Stop's SIGTERM. What ends it is the SIGKILL that Reap sends to the group
    // before it reaps the shell.
    EXPECT_TRUE(EndsWithin(helper, 10000)) << "the helper outlived the stop of its group";
    // The first stop set m_pid to -1, so this one sends no signal and answers from the kept wait
    // status.
    EXPECT_EQ(child.Stop(), -1) << "a second stop changes nothing";
}

TEST(ChildProcess, AChildThatIgnoresTermIsKilledAfterTheGrace) {
    CChildProcess child;
    // An ignored signal stays ignored across exec, so sleep ignores SIGTERM too, and it keeps the
    // shell's pid.
    StartAndAwait(child, "trap '' TERM; echo ready; exec sleep 600", "ready");
    const pid_t pid = child.Pid();
    EXPECT_EQ(child.Stop(200), -1);
    // Signal 0 only asks whether the pid exists. A zombie would still be found, so this also shows
    // that the child was reaped.
    EXPECT_EQ(::kill(pid, 0), -1) << "still there after its stop";
}

TEST(ChildProcess, AnExitStatusIsKeptAfterTheChildEndedByItself) {
    CChildProcess child;
    StartAndAwait(child, "echo ready; exit 4", "ready");
    int status = 0;
    ASSERT_TRUE(child.WaitForExit(10000, &status));
    EXPECT_EQ(ExitCode(status), 4);
    EXPECT_FALSE(child.Running());
    // WaitForExit has reaped the child, so Stop sends nothing and just closes the descriptors. The
    // status stays in m_nStatus for both calls.
    EXPECT_EQ(child.Stop(), 4);
    EXPECT_EQ(child.Stop(), 4);
}

// With and without a process descriptor: the wait ends when the child does, or at its bound.
TEST(ChildProcess, WaitingForTheEndEndsWithTheChildOrAtTheBound) {
    for (const bool descriptor : {true, false}) {
        SCOPED_TRACE(descriptor ? "process descriptor" : "no process descriptor");
        CChildSpec spec = Shell("read line; exit 3");
        // Without the descriptor m_pidfd stays -1, and WaitForExit waits for the thread of
        // WatchForExit instead.
        spec.noProcessDescriptor = !descriptor;
        spec.input = "go\n";
        CChildProcess ends;
        std::string error;
        ASSERT_TRUE(ends.Start(spec, &error)) << error;
        int status = 0;
        ASSERT_TRUE(ends.WaitForExit(10000, &status));
        EXPECT_EQ(ExitCode(status), 3);

        // A whole new spec: the input is gone again, and the choice of descriptor has to be
        // repeated.
        spec = Shell("exec sleep 600");
        spec.noProcessDescriptor = !descriptor;
        CChildProcess stays;
        ASSERT_TRUE(stays.Start(spec, &error)) << error;
        EXPECT_FALSE(stays.WaitForExit(200)) << "it is still running";
        EXPECT_TRUE(stays.Running());
        // Without a descriptor, the watching thread of the timed-out wait is still blocked in
        // waitid. This stop uses the same thread again, and Reap joins it.
        EXPECT_EQ(stays.Stop(100), -1) << "ended by its stop";
        EXPECT_FALSE(stays.Running());
    }
}

TEST(ChildProcess, AChildDiesWithItsCrashedTest) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // A test forked on purpose: it starts a child, reports its pid and dies without cleanup.
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    // The forked copy must not return into the test runner: it reports, then ends at the SIGKILL
    // it raises.
    if (test == 0) {
        ::close(report[0]);
        auto* child = new CChildProcess;  // never destroyed, as in a crash
        std::string error;
        // Stays "0" when the start fails, which the check of orphan below turns into a clear
        // message.
        std::string line = "0\n";
        // Start's vfork resumes this process only after the child's exec, so the parent-death
        // signal is armed before the pid is reported.
        if (child->Start(Shell("exec sleep 600"), &error)) {
            line = std::to_string(child->Pid()) + "\n";
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], line.data(), line.size());
        ::raise(SIGKILL);
    }
    ::close(report[1]);
    char buffer[64] = {};
    // Blocks until the line arrives. Because this side's write end is closed, it also ends, with
    // 0, when the forked test dies without writing. One byte less than the buffer keeps the text
    // terminated.
    const ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    ASSERT_GT(n, 0);
    const pid_t orphan = static_cast<pid_t>(std::atol(buffer));
    ASSERT_GT(orphan, 0) << "the crashing test could not start its child";
    EXPECT_TRUE(EndsWithin(orphan, 10000)) << "a child outlived its test";
}

TEST(ChildProcess, AnnouncedLinesAreWholeLinesInEitherOrder) {
    CChildProcess child;
    std::string error;
    // The control line comes first but is awaited second: the wait for "listening " reads past it,
    // and the next wait finds it in the kept output.
    ASSERT_TRUE(child.Start(Shell("echo 'log: starting'; echo 'x control 127.0.0.1:7001'; "
                                  "echo 'x listening 127.0.0.1:7000'; printf 'x partial 1'; "
                                  "exec sleep 600"),
                            &error))
        << error;
    std::string listening;
    std::string control;
    ASSERT_TRUE(child.WaitForLine("listening ", 10000, &listening, &error)) << error;
    ASSERT_TRUE(child.WaitForLine("x control ", 10000, &control, &error)) << error;
    EXPECT_EQ(listening, "listening 127.0.0.1:7000");
    EXPECT_EQ(PortOfLine(listening), 7000);
    EXPECT_EQ(PortOfLine(control), 7001);
    std::string partial;
    // "x partial 1" has no newline, so it never matches although it has been read. The sleep keeps
    // the pipe open, so the wait runs to its 300 ms.
    EXPECT_FALSE(child.WaitForLine("partial", 300, &partial, &error))
        << "a line not yet ended was taken: " << partial;
    EXPECT_NE(error.find("log: starting"), std::string::npos) << error;
}

TEST(ChildProcess, WaitingForALineEndsWhenTheChildEndsWithoutIt) {
    CChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(Shell("echo 'cannot start: port in use' >&2; exit 1"), &error));
    std::string line;
    // The minute is not used up: the shell's exit closes the pipe's last write end, and the wait
    // fails at that end of output.
    EXPECT_FALSE(child.WaitForLine("listening", 60000, &line, &error));
    EXPECT_NE(error.find("cannot start: port in use"), std::string::npos) << error;
    EXPECT_EQ(child.Stop(), 1);
}

TEST(ChildProcess, TheOutputAfterTheAnnouncementReachesItsFile) {
    CTempFolder folder;
    const std::string fifo = folder.Path() + "/go";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing: the child's open does not wait, nothing written is lost.
    const int go = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(go, 0);
    CChildProcess child;
    StartAndAwait(child, "echo ready; read x < '" + fifo + "'; echo \"after $x\"", "ready");
    std::string error;
    const std::string log = folder.Path() + "/output.log";
    ASSERT_TRUE(child.CopyOutputTo(log, &error)) << error;
    // The child writes its next line only now, after the copy began.
    EXPECT_EQ(::write(go, "go\n", 3), 3);
    EXPECT_TRUE(child.WaitForExit(10000));
    ::close(go);
    // Only after Stop is the file complete: it wakes the copier, which drains the pipe, and joins
    // it. The child's end alone does not promise that.
    EXPECT_EQ(child.Stop(), 0);
    // "ready" was read before the copy began and is written first from m_out; the second line
    // comes through the copier.
    EXPECT_EQ(ReadFile(log), "ready\nafter go\n");
}

TEST(RunChild, CollectsBothStreamsFeedsTheInputAndGivesTheStatus) {
    CChildSpec spec = Shell("read x; echo \"out $x $KAVRO_PROBE\"; echo err >&2; exit 3");
    spec.input = "in\n";
    spec.env = {"KAVRO_PROBE=set"};
    spec.err = EOutput::kPipe;
    const CRunResult r = RunChild(spec, 10000);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "out in set\n");
    EXPECT_EQ(r.err, "err\n");

    spec.err = EOutput::kStdout;
    // RunChild takes its spec by value, so the same one can run again. With one shared pipe the
    // two texts arrive in the order written.
    EXPECT_EQ(RunChild(spec, 10000).out, "out in set\nerr\n");
}

TEST(RunChild, AChildThatOutlivesItsLimitIsKilled) {
    const CRunResult r = RunChild(Shell("echo started; exec sleep 600"), 300);
    EXPECT_EQ(r.status, -1);
    // The sleep holds the pipe open until the limit. What was read before the kill is still
    // returned.
    EXPECT_EQ(r.out, "started\n");
}

TEST(RunChild, AChildThatReadsNoInputCostsTheTestNoSigpipe) {
    CChildSpec spec = Shell("exit 0");
    spec.input = std::string(1 << 20, 'x');  // more than a pipe holds
    // The write ends early with EPIPE, which Start does not treat as an error: the child's own
    // status counts.
    EXPECT_EQ(RunChild(spec, 10000).status, 0);
}

TEST(RunChild, AProgramNotOnThePathIsNamed) {
    // The failure comes before any fork: Resolve finds nothing, and RunChild hands Start's message
    // on in err.
    const CRunResult r = RunChild({.argv = {"kavro-no-such-program"}}, 10000);
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.err.find("kavro-no-such-program"), std::string::npos) << r.err;
}

TEST(RunChild, TheProjectsOwnProgramsRunBehindTheEmulator) {
    CTempFolder folder;
    const std::string emulator = folder.Write("emulate", "#!/bin/sh\necho \"emulated $*\"\n", 0700);
    // The value is split at blanks into three words, the script, "-L" and "/lib", so the folder's
    // path must not hold a blank.
    const CEnvSetting emulated("KAVRO_TEST_EMULATOR", emulator + " -L /lib");
    // /own/program need not exist: it is just an argument to the script, which prints what it was
    // given.
    const CRunResult own = RunChild({.argv = {"/own/program", "a"}, .ownProgram = true}, 10000);
    const CRunResult system = RunChild({.argv = {"/bin/echo", "plain"}}, 10000);
    EXPECT_EQ(own.out, "emulated -L /lib /own/program a\n") << own.err;
    EXPECT_EQ(system.out, "plain\n") << "a system program runs as it is";
}

TEST(TempFolder, FoldersOfDeadOwnersGoAndOthersStay) {
    CTempFolder base;
    // Set after base was made, so that base lies outside its own search. It is destroyed first, so
    // TMPDIR is restored before base goes.
    const CEnvSetting tmpdir("TMPDIR", base.Path());
    CChildProcess ended;
    std::string error;
    ASSERT_TRUE(ended.Start(Shell("exit 0"), &error)) << error;
    const std::string dead = std::to_string(ended.Pid());
    // Once reaped, the child's number belongs to no process, which makes it the pid of a dead
    // owner.
    ASSERT_TRUE(ended.WaitForExit(10000));
    const std::string live = std::to_string(::getpid());
    const std::string deadFolder = base.Path() + "/kavro-probe-" + dead + "-abcdef";
    const std::string liveFolder = base.Path() + "/kavro-probe-" + live + "-ghijkl";
    // Also begins with "kavro-probe-" and holds the dead pid, but "x-" stands between: a match on
    // the beginning alone would wrongly remove it.
    const std::string otherPrefix = base.Path() + "/kavro-probe-x-" + dead + "-abcdef";
    for (const std::string& path : {deadFolder, liveFolder, otherPrefix}) {
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        ASSERT_TRUE(WriteFile(path + "/file", "content"));
    }
    std::string made;
    {
        // Making a folder is what clears out those of dead owners; the checks below follow without
        // another call.
        CTempFolder next("kavro-probe");
        made = next.Path();
        EXPECT_EQ(made.rfind(base.Path() + "/kavro-probe-" + live + "-", 0), 0u) << made;
        EXPECT_TRUE(Exists(made));
        EXPECT_FALSE(Exists(deadFolder)) << "the folder of a dead test stayed";
        EXPECT_TRUE(Exists(liveFolder + "/file")) << "the folder of a live test went";
        EXPECT_TRUE(Exists(otherPrefix + "/file")) << "a folder of another prefix went";
        EXPECT_EQ(ReadFile(next.Write("a", "text")), "text");
    }
    EXPECT_FALSE(Exists(made)) << "removed with its content";
}

}  // namespace
}  // namespace kavro::testsupport
