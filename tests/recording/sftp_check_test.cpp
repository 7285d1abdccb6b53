// kavroctl sftp-check against the embedded SFTP server: the verdict, the fingerprint to pin,
// and no credential sent to a server whose key is not the pinned one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "tests/recording/recording_test_env.h"
#include "tests/recording/sftp_fixture.h"
#include "tools/kavroctl/kavroctl_cli.h"
#include "tools/kavroctl/sftp_check.h"

namespace kavro::sshtest {
namespace {

// The command reads its account from a secrets file, so no account is installed in the process and
// the suite's shared server is enough.
class SftpCheckTest : public CSftpServerSuite<> {
  protected:
    // This hides the base's static set-up, which therefore has to be called here. If the server
    // did not start, the assertion returns before s_server is dereferenced.
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(CSftpServerSuite::SetUpTestSuite());
        std::filesystem::create_directory(s_server->Root() + "/upload");
    }

    // Runs the command with a secrets file holding the server's account and the given pin.
    int Run(const std::string& pin, std::string* out, const std::string& timeout = "5") {
        const std::string secrets = m_folder.Path() + "/secrets.conf";
        // An empty pin leaves the fingerprint line out altogether.
        WriteFile(secrets,
                  "sftp_user = " + s_server->User() + "\nsftp_password = " + s_server->Password() +
                      "\n" + (pin.empty() ? "" : "sftp_host_fingerprint = " + pin + "\n"),
                  0600);
        // Both streams are joined for the caller, so a text is found wherever it was printed, and
        // one that must not appear, such as the password, is ruled out in both.
        std::ostringstream o, e;
        const int status =
            RunSftpCheckCommand({"--timeout", timeout, "127.0.0.1",
                                 std::to_string(s_server->Port()), "/upload/", secrets},
                                o, e);
        *out = o.str() + e.str();
        return status;
    }

    CTempFolder m_folder;
};

TEST_F(SftpCheckTest, PinnedServerPassesEveryStepAndLeavesNoProbe) {
    std::string out;
    EXPECT_EQ(Run(s_server->Fingerprint(), &out), 0) << out;
    for (const char* step :
         {"connect", "handshake", "host-key", "authenticate", "sftp", "write", "remove"}) {
        EXPECT_NE(out.find(std::string("step\t") + step + "\tok\t"), std::string::npos)
            << step << "\n"
            << out;
    }
    EXPECT_NE(out.find("fingerprint\t" + s_server->Fingerprint() + "\n"), std::string::npos);
    EXPECT_NE(out.find("verdict\tOK\t"), std::string::npos) << out;
    // The probe was opened, so the empty folder below means that it was removed, not that it was
    // never written.
    EXPECT_NE(s_server->Log().find("open /upload/kavro-sftp-check-"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(s_server->Root() + "/upload"));
}

TEST_F(SftpCheckTest, ForeignKeyFailsBeforeAnyCredential) {
    s_server->SetFault("other-host-key");
    // The suite shares one server and its log, and a test that did authenticate may have run
    // before, so only what is added from here on counts.
    const size_t before = s_server->Log().size();
    std::string out;
    EXPECT_EQ(Run(s_server->Fingerprint(), &out), 1) << out;
    EXPECT_NE(out.find("step\thost-key\tfail\t"), std::string::npos) << out;
    EXPECT_NE(out.find("verdict\tFAIL\thost key mismatch"), std::string::npos) << out;
    EXPECT_EQ(out.find("fingerprint\t" + s_server->Fingerprint()), std::string::npos)
        << "the other key was shown as the pinned one";
    EXPECT_EQ(s_server->Log().substr(before).find("auth"), std::string::npos);
}

TEST_F(SftpCheckTest, ASilentAuthenticationIsATimeOutNotARefusal) {
    s_server->SetFault("stall-auth");
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(s_server->Fingerprint(), &out, "1"), 1) << out;
    // The time-out of one second shows up in the message as 1000 ms. Ten seconds leave room for a
    // slow machine and still catch a check that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(out.find("step\tauthenticate\tfail\t"), std::string::npos) << out;
    EXPECT_NE(out.find("did not answer the password authentication within 1000 ms"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("verdict\tFAIL\tthe server did not answer the authentication of " +
                       s_server->User()),
              std::string::npos)
        << out;
    // The word may appear nowhere in the output, so that a time-out is not taken for rejected
    // credentials.
    EXPECT_EQ(out.find("refused"), std::string::npos) << out;
}

TEST_F(SftpCheckTest, UnpinnedServerShowsTheFingerprintToPin) {
    std::string out;
    // Status 1, not 2: a missing pin is a failed check that shows the key to confirm, not a usage
    // error.
    EXPECT_EQ(Run("", &out), 1) << out;
    EXPECT_NE(out.find("fingerprint\t" + s_server->Fingerprint()), std::string::npos) << out;
    EXPECT_NE(out.find("verdict\tFAIL\thost key not pinned: confirm " + s_server->Fingerprint()),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find(s_server->Password()), std::string::npos);
}

TEST(SftpCheckUsageTest, BadArgumentsAreUsageErrors) {
    std::ostringstream out, err;
    EXPECT_EQ(RunSftpCheckCommand({"127.0.0.1", "22", "/up/"}, out, err), 2);
    EXPECT_NE(err.str().find("sftp-check needs HOST PORT FOLDER SECRETS_FILE"), std::string::npos);
    EXPECT_EQ(RunSftpCheckCommand({"127.0.0.1", "0", "/up/", "s"}, out, err), 2);
    EXPECT_EQ(RunSftpCheckCommand({"--timeout", "0", "127.0.0.1", "22", "/up/", "s"}, out, err), 2);
    // A secrets file that cannot be read counts as a usage error as well. err gathers the text of
    // all the calls, but only this one was given the path, so finding it shows that the message
    // names the file.
    EXPECT_EQ(RunSftpCheckCommand({"127.0.0.1", "22", "/up/", "/no/such/secrets"}, out, err), 2);
    EXPECT_NE(err.str().find("/no/such/secrets"), std::string::npos);
}

TEST(SftpCheckUsageTest, KavroctlRunsTheCommand) {
    std::istringstream in;
    std::ostringstream out, err;
    const kavro::ctl::CCtlEnvironment env{"", "/nonexistent-home"};
    EXPECT_EQ(RunKavroctl({"sftp-check", "--help"}, in, out, err, env), 0);
    EXPECT_NE(out.str().find("usage: kavroctl sftp-check"), std::string::npos);
    EXPECT_EQ(RunKavroctl({"sftp-check", "127.0.0.1"}, in, out, err, env), 2);
    // The words after the command reach the check as they stand.
    std::ostringstream err2;
    // A stream of its own keeps out the text of the call before. The path stands last of the four
    // words, so finding it in the error shows that it arrived as the secrets file.
    EXPECT_EQ(RunKavroctl({"sftp-check", "127.0.0.1", "22", "/up/", "/no/such/secrets"}, in, out,
                          err2, env),
              2);
    EXPECT_NE(err2.str().find("/no/such/secrets"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace kavro::sshtest
