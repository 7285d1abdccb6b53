// The main upload path against OpenSSH's sshd (internal-sftp, public-key account), the server
// most call centres run: a streamed upload with its size checked, a replacement, a file already
// there whole kept, and the host key refused before any key is offered.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <random>

#include "foundation/config_file.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "tests/recording/recording_test_env.h"
#include "tests/recording/sftp_fixture.h"

namespace kavro::sshtest {
namespace {

// One sshd serves all the tests, so each installs the account, port and limits anew. Uploaded
// files and log lines of earlier tests stay on the server.
class SftpOpenSshTest : public CSuiteServer<COpenSshServer> {
  protected:
    void SetUp() override {
        // Has to come first: it asserts that the server exists before its user, key and port are
        // read.
        ASSERT_NO_FATAL_FAILURE(CSuiteServer::SetUp());
        UseShortSftpLimits();
        // The account goes the way production takes: a private secrets file naming the key.
        const std::string secrets = m_local.Path() + "/secrets.conf";
        ASSERT_TRUE(WriteFile(secrets,
                              "sftp_user = " + s_server->User() +
                                  "\nsftp_host_fingerprint = " + s_server->Fingerprint() +
                                  "\nsftp_private_key = " + s_server->PrivateKeyPath() + "\n",
                              0600));
        std::string error;
        ASSERT_TRUE(InstallSftpAccountFromFile(secrets, &error)) << error;
        g_nFTPServerPort = static_cast<uint16_t>(s_server->Port());
    }
    void TearDown() override {
        TimeLimits().Reset();
        ClearSftpAccount();
    }

    CLogCapture m_log;
    CTempFolder m_local{"kavro-rec-local"};
};

TEST_F(SftpOpenSshTest, UploadsStreamedFileAndReplacesIt) {
    std::mt19937 gen(7);
    // 6,000,017 bytes are no multiple of a power-of-two buffer, so the last block is a partial
    // one. The random bytes reveal a lost, repeated or swapped block, and the fixed seed gives the
    // same ones on every run.
    std::string content(6 * 1000 * 1000 + 17, '\0');
    for (char& c : content) {
        c = static_cast<char>(gen() & 0xff);
    }
    const std::string local = m_local.Path() + "/call.m4a";
    ASSERT_TRUE(WriteFile(local, content));
    const std::string remote = s_server->UploadDir() + "/call.m4a";
    int32_t code = 0;
    ASSERT_TRUE(SFTPClient().SFTPUploadData("127.0.0.1", local, remote,
                                            static_cast<int64_t>(content.size()), code))
        << m_log.Since() << s_server->Log();
    EXPECT_EQ(ReadFile(remote), content);

    // Five bytes replace 6,000,017: if the old file were not cut, its tail would remain and the
    // comparison would fail.
    ASSERT_TRUE(WriteFile(local, "short"));
    ASSERT_TRUE(SFTPClient().SFTPUploadData("127.0.0.1", local, remote, 5, code));
    EXPECT_EQ(ReadFile(remote), "short");
    EXPECT_EQ(code, 0);
    // A successful upload logs nothing, and the capture covers both.
    EXPECT_EQ(m_log.Since(), "");
    EXPECT_NE(s_server->Log().find("Accepted publickey for " + s_server->User()),
              std::string::npos);
}

// The retry of a call keeps what sshd already holds whole: it must tell a file that is not
// there (sent) from one that is (compared), on sshd's status codes. A kept file is not opened
// for writing: its modification time stays.
TEST_F(SftpOpenSshTest, KeepWholeKeepsOnlyTheLocalFileWhole) {
    std::mt19937 gen(9);
    // gen is captured by reference and moves on with each call, so bytes(900) in the last row
    // differs from small although the size is the same.
    const auto bytes = [&gen](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) {
            c = static_cast<char>(gen() & 0xff);
        }
        return s;
    };
    const std::string large = bytes(3 * 1000 * 1000 + 5), small = bytes(900);
    struct Case {
        const char* name;
        std::string local;
        std::string held;  // on the server before the upload
        // Needed beside held, since an empty string alone would not tell a missing file from an
        // empty one.
        bool present;
        bool kept;
    } cases[] = {
        {"NotThere", small, "", false, false},
        {"LargeAndWhole", large, large, true, true},
        {"SmallAndWhole", small, small, true, true},
        {"CutShort", large, large.substr(0, 1000000), true, false},
        {"SameSizeOtherBytes", small, bytes(900), true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = m_local.Path() + "/call.m4a";
        ASSERT_TRUE(WriteFile(local, c.local));
        // A new name for each case, so none finds the file that another has left.
        const std::string remote = s_server->UploadDir() + "/keep-" + std::to_string(n++) + ".m4a";
        // old[0] is the access time and old[1] the modification time. A write would set the latter
        // to the present, so finding the old value again means that the file was left alone.
        const struct timeval old[2] = {{1577836800, 0}, {1577836800, 0}};  // 2020-01-01
        if (c.present) {
            ASSERT_TRUE(WriteFile(remote, c.held));
            ASSERT_EQ(::utimes(remote.c_str(), old), 0);
        }
        // Since() then covers this case alone; otherwise the "already holds all" line of an
        // earlier case would be found again.
        m_log.Mark();
        int32_t code = 0;
        ASSERT_TRUE(SFTPClient().SFTPUploadData("127.0.0.1", local, remote,
                                                static_cast<int64_t>(c.local.size()), code,
                                                SFTPClient::EExisting::kKeepWhole))
            << m_log.Since() << s_server->Log();
        // Kept or sent, the server must end up with the local bytes: the 1,000,000 bytes held of a
        // 3,000,005-byte file are replaced, and so are 900 wrong bytes of the right size.
        EXPECT_EQ(ReadFile(remote), c.local);
        struct stat st {};
        ASSERT_EQ(::stat(remote.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime == old[1].tv_sec, c.kept) << "kept files are not written";
        EXPECT_EQ(m_log.Since().find("already holds all") != std::string::npos, c.kept)
            << m_log.Since();
    }
}

TEST_F(SftpOpenSshTest, SizeMismatchAgainstTheRealSize) {
    const std::string local = m_local.Path() + "/call.m4a";
    ASSERT_TRUE(WriteFile(local, "0123456789"));
    int32_t code = 0;
    // The caller states 11 bytes for a file of 10. Local(11) in the message is that stated count,
    // while Server(10) is what arrived.
    EXPECT_FALSE(SFTPClient().SFTPUploadData("127.0.0.1", local,
                                             s_server->UploadDir() + "/short.m4a", 11, code));
    EXPECT_EQ(code, 999);
    EXPECT_NE(m_log.Since().find("file size different Local(11) / Server(10)"), std::string::npos);
}

TEST_F(SftpOpenSshTest, ForeignHostKeyGetsNoKeyOffered) {
    // Only the pin is changed; user and key stay valid, so the refusal can come from nothing but
    // the host key.
    CSftpAccount account = GetSftpAccount();
    account.strHostFingerprint = "SHA256:BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB";
    SetSftpAccount(account);
    const std::string local = m_local.Path() + "/call.m4a";
    ASSERT_TRUE(WriteFile(local, "x"));
    // The shared log may hold publickey lines of earlier tests; only the part after this point
    // belongs to this one.
    const size_t logBefore = s_server->Log().size();
    int32_t code = 0;
    EXPECT_FALSE(
        SFTPClient().SFTPUploadData("127.0.0.1", local, s_server->UploadDir() + "/x.m4a", 1, code));
    EXPECT_NE(m_log.Since().find("Host key mismatch: the server 127.0.0.1 presented " +
                                 s_server->Fingerprint()),
              std::string::npos);
    const std::string serverLog = s_server->Log().substr(logBefore);
    EXPECT_EQ(serverLog.find("publickey"), std::string::npos) << serverLog;
}

}  // namespace
}  // namespace kavro::sshtest
