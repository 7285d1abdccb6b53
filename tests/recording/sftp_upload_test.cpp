// SFTPClient::SFTPUploadData against the embedded SFTP server: one table of cases, each on a
// fresh connection with its own fault mode, checking the result, the error code, the log line,
// what reached the server and that no descriptor is left open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "tests/recording/recording_test_env.h"
#include "tests/recording/sftp_fixture.h"

namespace kavro::sshtest {
namespace {

enum class EAccount { kAsServed, kWrongPassword, kNoFingerprint, kOtherFingerprint };
// What the remote path holds before the upload.
enum class ERemote { kNothing, kText, kLocalFile, kLocalSizeOtherBytes };

struct UploadCase {
    const char* name;
    const char* fault = "";
    size_t localBytes = 1000;
    bool localMissing = false;
    bool localIsFolder = false;            // opens, but every read fails (EISDIR)
    const char* existingRemote = nullptr;  // content already at the remote path
    ERemote remote = ERemote::kNothing;    // kText: existingRemote (set by it alone)
    SFTPClient::EExisting existing = SFTPClient::EExisting::kReplace;
    const char* host = "127.0.0.1";
    EAccount account = EAccount::kAsServed;
    int64_t expectedSize = -1;  // -1: the local file's size
    const char* remoteName = "/call.m4a";
    bool expectOk = false;
    int32_t expectCode = 7;  // the code starts at 7, so "unchanged" is visible
    const char* expectLog = nullptr;
    bool expectNoAuthAttempt = false;  // the server saw the connection but no authentication
    bool expectNoConnection = false;
    const char* expectNotInLog = nullptr;
    bool expectRemoteGone = false;  // a failed upload left nothing at the remote path
    bool expectRemoteKept = false;  // a failed upload left the remote file as it was
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name; without it a
// failing case would be printed as raw bytes.
void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.name;
}

// std::mt19937 gives the same sequence for a given seed on any platform, so a failing transfer can
// be repeated with identical content.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(gen() & 0xff);
    }
    return s;
}

class SftpUploadTest : public CSftpAccountSuite<::testing::TestWithParam<UploadCase>> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite::SetUp());
        // One good upload first: the library's one-time set-up may keep descriptors open, and
        // they must not count against the case.
        WriteFile(m_local.Path() + "/warm", "warm-up");
        int32_t code = 0;
        ASSERT_TRUE(SFTPClient().SFTPUploadData("127.0.0.1", m_local.Path() + "/warm", "/warm.txt",
                                                7, code))
            << m_log.Since();
    }

    CLogCapture m_log;
    // GoogleTest builds a new fixture object per test, so local.m4a cannot be left over from an
    // earlier case, which MissingLocalFile relies on.
    CTempFolder m_local{"kavro-rec-local"};
};

TEST_P(SftpUploadTest, Upload) {
    const UploadCase& c = GetParam();
    const std::string content = RandomBytes(c.localBytes, 42);
    const std::string localPath = m_local.Path() + "/local.m4a";
    if (c.localIsFolder) {
        ASSERT_TRUE(std::filesystem::create_directory(localPath));
    } else if (!c.localMissing) {
        ASSERT_TRUE(WriteFile(localPath, content));
    }
    const std::string remoteLocal = s_server->Root() + c.remoteName;
    const ERemote remote = c.existingRemote ? ERemote::kText : c.remote;
    std::string held;
    switch (remote) {
        case ERemote::kNothing:
            break;
        case ERemote::kText:
            held = c.existingRemote;
            break;
        case ERemote::kLocalFile:
            held = content;
            break;
        case ERemote::kLocalSizeOtherBytes:
            held = RandomBytes(content.size(), 43);
            break;
    }
    if (remote != ERemote::kNothing) {
        ASSERT_TRUE(WriteFile(remoteLocal, held));
    } else {
        std::remove(remoteLocal.c_str());
    }
    CSftpAccount account = GetSftpAccount();
    switch (c.account) {
        case EAccount::kAsServed:
            break;
        case EAccount::kWrongPassword:
            account.strPassword = "not-the-password";
            break;
        case EAccount::kNoFingerprint:
            account.strHostFingerprint.clear();
            break;
        case EAccount::kOtherFingerprint:
            account.strHostFingerprint = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
            break;
    }
    SetSftpAccount(account);
    s_server->SetFault(c.fault);
    const std::string serverLogBefore = s_server->Log();
    // The day's log stays open once a line is written: opened here, before the count, so that
    // the count sees the upload's own descriptors only.
    AddLog("SftpUploadTest: %s", c.name);
    m_log.Mark();

    const int fdsBefore = OpenDescriptorCount();
    int32_t code = 7;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = SFTPClient().SFTPUploadData(
        c.host, localPath, c.remoteName,
        c.expectedSize >= 0 ? c.expectedSize : static_cast<int64_t>(content.size()), code,
        c.existing);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    const std::string log = m_log.Since();
    const std::string serverLog = s_server->Log().substr(serverLogBefore.size());

    EXPECT_EQ(ok, c.expectOk) << log << serverLog;
    EXPECT_EQ(code, c.expectCode);
    EXPECT_EQ(OpenDescriptorCount(), fdsBefore) << "an upload left a descriptor open";
    if (c.expectLog) {
        EXPECT_NE(log.find(c.expectLog), std::string::npos) << log;
    }
    if (c.expectOk && !c.expectLog) {
        EXPECT_EQ(log, "") << "a good upload writes no log line";
    }
    if (c.expectOk) {
        EXPECT_EQ(ReadFile(remoteLocal), content) << "the remote file is the local one, whole";
    }
    if (c.expectNoAuthAttempt) {
        EXPECT_NE(serverLog.find("connected from"), std::string::npos) << serverLog;
        EXPECT_EQ(serverLog.find("auth"), std::string::npos)
            << "a credential was offered to an unverified server:\n"
            << serverLog;
    }
    if (c.expectNoConnection) {
        EXPECT_EQ(serverLog.find("connected from"), std::string::npos) << serverLog;
    }
    if (c.expectNotInLog) {
        EXPECT_EQ(log.find(c.expectNotInLog), std::string::npos) << log;
    }
    if (c.expectRemoteKept) {
        EXPECT_EQ(ReadFile(remoteLocal), held) << "the remote file was written over";
    }
    if (c.expectRemoteGone) {
        EXPECT_FALSE(std::filesystem::exists(remoteLocal)) << "a partial file stayed on the server";
    }
    // Every failure ends within a few session limits, never the production minute.
    EXPECT_LT(seconds, 12) << "the upload was held " << seconds << " s";
}

const UploadCase kCases[] = {
    {.name = "EmptyFileWithExpectedSizeZero", .localBytes = 0, .expectedSize = 0, .expectOk = true},
    {.name = "ReplacesAnExistingFileNeverAppends",
     .localBytes = 10,
     .existingRemote = "an older and much longer recording that must not survive",
     .expectOk = true},
    {.name = "StreamsAFileLargerThanTheWriteWindow",
     .localBytes = 7 * 1000 * 1000 + 123,
     .expectOk = true},
    {.name = "NoSizeCheckBelowOne", .fault = "wrong-size", .expectedSize = 0, .expectOk = true},
    {.name = "SizeMismatchGives999",
     .fault = "wrong-size",
     .expectCode = 999,
     .expectLog = "file size different Local(1000) / Server(1001)",
     .expectRemoteGone = true},
    {.name = "StatFailureLeavesTheCodeUnchanged",
     .fault = "stat-fails",
     .expectLog = "stat read error(",
     .expectRemoteGone = true},
    {.name = "NameInsteadOfDottedDigitsFailsAtConnect",
     .host = "localhost",
     .expectLog = "failed to connect!",
     .expectNoConnection = true},
    {.name = "MissingLocalFile",
     .localMissing = true,
     .expectLog = "Can't open local file ",
     .expectNoConnection = true},
    {.name = "FailedLocalReadFailsTheUpload",
     .localIsFolder = true,
     .expectedSize = 0,
     .expectLog = "Can't read local file "},
    {.name = "WrongPassword",
     .account = EAccount::kWrongPassword,
     .expectLog = "Authentication by password failed."},
    {.name = "ServerRefusesThePassword",
     .fault = "refuse-password",
     .expectLog = "Authentication by password failed."},
    {.name = "AuthenticationTimeOutIsNoRefusedPassword",
     .fault = "stall-auth",
     .expectLog = "Authentication timed out: the server did not answer the password "
                  "authentication within 2000 ms",
     .expectNotInLog = "Authentication by password failed."},
    {.name = "HostKeyMismatchSendsNoPassword",
     .fault = "other-host-key",
     .expectLog = "Host key mismatch: the server 127.0.0.1 presented SHA256:",
     .expectNoAuthAttempt = true},
    {.name = "PinnedFingerprintOfAnotherServer",
     .account = EAccount::kOtherFingerprint,
     .expectLog = "Host key mismatch",
     .expectNoAuthAttempt = true},
    {.name = "NoFingerprintConfiguredFailsClosed",
     .account = EAccount::kNoFingerprint,
     .expectLog = "Host key not verified: no sftp_host_fingerprint is set; the server 127.0.0.1 "
                  "presented SHA256:",
     .expectNoAuthAttempt = true},
    {.name = "RemoteFolderMissing",
     .remoteName = "/no-such-folder/call.m4a",
     .expectLog = "Unable to open file with SFTP(/no-such-folder/call.m4a) error("},
    {.name = "DropMidTransfer",
     .fault = "drop-after:1000000",
     .localBytes = 5 * 1000 * 1000,
     .expectLog = "partial remote file (/call.m4a) left after "},
    {.name = "DiskFullWrite",
     .fault = "disk-full",
     .localBytes = 3 * 1000 * 1000,
     .expectLog = "partial remote file (/call.m4a) removed after ",
     .expectRemoteGone = true},
    {.name = "DiskFillingAfterSomeBytesLeavesNoPart",
     .fault = "disk-full:1000000",
     .localBytes = 5 * 1000 * 1000,
     .existingRemote = "an older recording",
     .expectLog = "partial remote file (/call.m4a) removed after ",
     .expectRemoteGone = true},
    {.name = "StalledServer", .fault = "stall:600000", .localBytes = 5 * 1000 * 1000},
    // A file already there whole is kept without a byte written (the full disk would fail any
    // write); anything else there is replaced as without the option.
    {.name = "KeepWholeKeepsTheFileAlreadyThere",
     .fault = "disk-full",
     .remote = ERemote::kLocalFile,
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectOk = true,
     .expectLog = "remote file (/call.m4a) already holds all 1000 bytes of "},
    {.name = "KeepWholeKeepsALargeFileOfItsSize",
     .fault = "disk-full",
     .localBytes = 3 * 1000 * 1000,
     .remote = ERemote::kLocalFile,
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectOk = true,
     .expectLog = "already holds all 3000000 bytes of "},
    {.name = "KeepWholeReplacesAShorterFile",
     .existingRemote = "the first bytes",
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectOk = true},
    {.name = "KeepWholeReplacesAFileOfItsSizeWithOtherBytes",
     .remote = ERemote::kLocalSizeOtherBytes,
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectOk = true},
    {.name = "KeepWholeSendsWhatIsNotThere",
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectOk = true},
    {.name = "KeepWholeWritesNothingWhenTheSizeCannotBeRead",
     .fault = "stat-fails",
     .remote = ERemote::kLocalFile,
     .existing = SFTPClient::EExisting::kKeepWhole,
     .expectLog = "stat read error(",
     .expectRemoteKept = true},
};

// The row's name becomes the end of the test name, as in
// Cases/SftpUploadTest.Upload/WrongPassword, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SftpUploadTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kavro::sshtest
