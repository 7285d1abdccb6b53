// Crash safety of the sweep: a pass in a child process killed with SIGKILL at each point where a
// crash may hit (after the listing, during the recording's upload, between the recording and its
// metadata, before the removals, while an error count file is written), then a pass in a fresh
// process. Right after the crash no record file may be gone without its recording and metadata
// on the server; after the restart every call is uploaded with its metadata.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "tests/recording/sftp_fixture.h"
#include "tests/recording/sweep_test_env.h"

namespace kavro::sshtest {
namespace {

struct CrashCase {
    const char* name;
    const char* point;      // the child's own kill point; nullptr: the test kills it
    bool serverDown;        // the first run finds no server (uploads fail, counts are written)
    bool killDuringUpload;  // the server stalls the recording; the test kills the child then
    // The server's fault during a first restart ("" none): what the killed run had sent whole
    // must stay whole through a retry that fails. A second restart follows without it.
    const char* restartFault = "";
};

class SweepCrashTest : public CSftpServerSuite<::testing::TestWithParam<CrashCase>> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpServerSuite::SetUp());
        m_root = m_dirs.TxtDir().substr(0, m_dirs.TxtDir().size() - 4);
        ::mkdir((m_root + "/log").c_str(), 0755);
    }

    // Starts the child; returns its pid (-1 when it did not start).
    pid_t Spawn(const std::string& killAt, int port) {
        // The child is one of the programs under test: behind the emulator that
        // KAVRO_TEST_EMULATOR names when the tests run for another architecture.
        testsupport::CChildProcess& child = m_children.emplace_back();
        std::string error;
        if (!child.Start(
                {.argv = {KAVRO_SWEEP_CRASH_CHILD},
                 .env = {"KAVRO_CRASH_ROOT=" + m_root, "KAVRO_CRASH_PORT=" + std::to_string(port),
                         "KAVRO_CRASH_USER=" + s_server->User(),
                         "KAVRO_CRASH_PASSWORD=" + s_server->Password(),
                         "KAVRO_CRASH_FINGERPRINT=" + s_server->Fingerprint(),
                         "KAVRO_CRASH_AT=" + killAt},
                 .ownProgram = true,
                 .out = testsupport::EOutput::kInherit,
                 .err = testsupport::EOutput::kInherit},
                &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        return child.Pid();
    }

    // Waits (bounded) for the child; its wait status, or -1 after killing it on a time-out.
    int Wait(pid_t pid, int timeoutMs = 60000) {
        for (testsupport::CChildProcess& child : m_children) {
            int status = 0;
            if (child.Pid() == pid && pid > 0) {
                if (child.WaitForExit(timeoutMs, &status)) {
                    return status;
                }
                child.Stop(0);
                return -1;
            }
        }
        return -1;
    }

    bool Uploaded(const std::string& line) const {
        return FileExists(s_server->Root() + "/" + line + ".m4a") &&
               FileExists(s_server->Root() + "/" + line + ".m4atxt");
    }

    CSweepFolders m_dirs;
    std::string m_root;
    std::list<testsupport::CChildProcess> m_children;  // each stopped at the end of the test
};

TEST_P(SweepCrashTest, NoRecordingIsLostAcrossAKillAndARestart) {
    const CrashCase& c = GetParam();
    static int round = 0;
    ++round;
    struct Call {
        std::string line, record, recording, body;
    };
    std::vector<Call> calls(2);
    for (size_t i = 0; i < calls.size(); ++i) {
        const int ago = 400 + static_cast<int>(i) * 200;
        const std::string id = "K" + std::to_string(round) + "_" + std::to_string(i);
        calls[i].body = std::string(150000 + i, static_cast<char>('a' + i));
        calls[i].record =
            m_dirs.WriteRecord(ago, 60, i == 0 ? "OUT" : "IN", id, "01012345678", &calls[i].line);
        calls[i].recording = m_dirs.WriteRecording(ago, 2, calls[i].body);
    }

    const size_t logMark = s_server->Log().size();
    if (c.killDuringUpload) {
        s_server->SetFault("stall");
    }
    const pid_t child = Spawn(c.point != nullptr ? c.point : "",
                              c.serverDown ? testsupport::UnusedLoopbackPort() : s_server->Port());
    ASSERT_GT(child, 0);
    if (c.killDuringUpload) {
        bool stalled = false;
        for (int i = 0; i < 3000 && !stalled; ++i) {
            stalled = s_server->Log().find("stalling", logMark) != std::string::npos;
            if (!stalled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ASSERT_TRUE(stalled) << s_server->Log().substr(logMark);
        ::kill(child, SIGKILL);
    }
    const int status = Wait(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << c.name << ": the child was not killed at its point (status " << status << ")";

    // Right after the crash: a record file is gone only with its call on the server.
    std::vector<std::string> wholeAtCrash;  // the remote files the killed run had sent whole
    for (const Call& call : calls) {
        EXPECT_TRUE(FileExists(call.record) || Uploaded(call.line)) << c.name << " " << call.line;
        const std::string remote = s_server->Root() + "/" + call.line;
        if (ReadFile(remote + ".m4a") == call.body) {
            wholeAtCrash.push_back(remote + ".m4a");
            if (FileExists(remote + ".m4atxt")) {
                wholeAtCrash.push_back(remote + ".m4atxt");
            }
        }
    }

    if (*c.restartFault != '\0') {
        std::vector<std::string> before;
        for (const std::string& path : wholeAtCrash) {
            before.push_back(ReadFile(path));
        }
        s_server->SetFault(c.restartFault);
        const int faulted = Wait(Spawn("", s_server->Port()));
        ASSERT_TRUE(WIFEXITED(faulted) && WEXITSTATUS(faulted) == 0) << c.name << " " << faulted;
        ASSERT_FALSE(wholeAtCrash.empty()) << c.name << ": nothing had reached the server";
        for (size_t i = 0; i < wholeAtCrash.size(); ++i) {
            EXPECT_EQ(ReadFile(wholeAtCrash[i]), before[i])
                << c.name << ": the retry destroyed " << wholeAtCrash[i];
        }
        for (const Call& call : calls) {
            if (Uploaded(call.line)) {
                EXPECT_FALSE(FileExists(call.record))
                    << c.name << ": a call whose files are whole on the server is not decided";
            }
        }
        // The retries that failed wait out their first minute: moved back, as hours of a
        // phone left off would.
        for (const Call& call : calls) {
            const std::string count = m_dirs.ErrDir() + "/" + call.line;
            if (FileExists(count)) {
                ASSERT_TRUE(WriteFile(count, "0/20200101000000"));
            }
        }
    }

    s_server->SetFault("");
    const int restart = Wait(Spawn("", s_server->Port()));
    ASSERT_TRUE(WIFEXITED(restart) && WEXITSTATUS(restart) == 0) << c.name << " " << restart;
    for (const Call& call : calls) {
        EXPECT_FALSE(FileExists(call.record)) << c.name << " " << call.line;
        EXPECT_EQ(ReadFile(s_server->Root() + "/" + call.line + ".m4a"), call.body) << c.name;
        EXPECT_NE(ReadFile(s_server->Root() + "/" + call.line + ".m4atxt")
                      .find("size(" + std::to_string(call.body.size()) + ")"),
                  std::string::npos)
            << c.name;
        EXPECT_TRUE(FileExists(call.recording));
        EXPECT_FALSE(FileExists(m_dirs.ErrDir() + "/" + call.line)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, SweepCrashTest,
    ::testing::Values(CrashCase{"AfterTheListing", "listing", false, false},
                      CrashCase{"DuringTheRecordingUpload", nullptr, false, true},
                      CrashCase{"BetweenRecordingAndMetadata", "between-m4a-m4atxt", false, false},
                      CrashCase{"BeforeTheRemovals", "before-removal", false, false},
                      CrashCase{"WhileACountFileIsWritten", "count-file-written", true, false},
                      // The retry meets a server whose disk is full or whose connection drops
                      // at the first byte: it must not destroy what had arrived whole.
                      CrashCase{"BeforeTheRemovalsThenAFullDisk", "before-removal", false, false,
                                "disk-full"},
                      CrashCase{"BeforeTheRemovalsThenADroppedConnection", "before-removal", false,
                                false, "drop-after:0"},
                      CrashCase{"BetweenRecordingAndMetadataThenAFullDisk", "between-m4a-m4atxt",
                                false, false, "disk-full"}),
    [](const ::testing::TestParamInfo<CrashCase>& p) { return p.param.name; });

}  // namespace
}  // namespace kavro::sshtest
