// The command line of kavro-sim: password hashing, key files, data files, the journal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/sim/sim_fixture.h"
#include "tools/kavro-sim/password_hash.h"

namespace kavro::simtest {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(SimCli, HashPasswordReadsStdinAndPrintsAVerifiableHash) {
    const RunResult r = RunProgram({SimBinary(), "--hash-password"}, "s3cret word\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    const std::string hash = r.out.substr(0, r.out.find('\n'));
    EXPECT_TRUE(sim::VerifyPassword("s3cret word", hash));
    EXPECT_FALSE(sim::VerifyPassword("s3cret", hash));
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);

    const RunResult again = RunProgram({SimBinary(), "--hash-password"}, "s3cret word\n");
    EXPECT_NE(again.out, r.out);  // a fresh salt each time
    EXPECT_EQ(RunProgram({SimBinary(), "--hash-password"}, "").status, 2);
}

TEST(SimCli, RefusesUnusableKeyFiles) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    struct Case {
        std::string content;
        int mode;
        const char* message;
    };
    const Case cases[] = {
        {std::string(kTestKey) + "\n", 0644, "chmod 600"},
        {"short-key\n", 0600, "exactly 16 characters"},
        {"Test-Key-0123456-and-more\n", 0600, "exactly 16 characters"},
    };
    for (const Case& c : cases) {
        const std::string key = dir.Write("k.key", c.content, c.mode);
        const RunResult r =
            RunProgram({SimBinary(), "--key-file", key, "--data", data, "--check"}, "");
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.content.substr(0, 9)), std::string::npos) << "key echoed";
    }
    const RunResult missing = RunProgram(
        {SimBinary(), "--key-file", dir.Path() + "/none.key", "--data", data, "--check"}, "");
    EXPECT_EQ(missing.status, 2);
}

TEST(SimCli, CreatesThePrivateDemoKeyOnFirstUse) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string home = dir.Path() + "/kavro-home";
    const RunResult first =
        RunProgram({SimBinary(), "--data", data, "--check"}, "", {"KAVRO_HOME=" + home});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string keyPath = home + "/demo/protocol.key";
    EXPECT_NE(first.err.find("created the demo protocol key file " + keyPath), std::string::npos)
        << first.err;
    EXPECT_EQ(ModeOf(home), 0700);
    EXPECT_EQ(ModeOf(home + "/demo"), 0700);
    EXPECT_EQ(ModeOf(keyPath), 0600);
    const std::string key = ReadFile(keyPath);
    ASSERT_EQ(key.size(), 17u);
    EXPECT_EQ(key.back(), '\n');
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_TRUE(key[i] > 32 && key[i] < 127) << int(key[i]);
    }
    EXPECT_EQ(first.err.find(key.substr(0, 16)), std::string::npos) << "key logged";

    const RunResult second =
        RunProgram({SimBinary(), "--data", data, "--check"}, "", {"KAVRO_HOME=" + home});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err.find("created"), std::string::npos);
    EXPECT_EQ(ReadFile(keyPath), key);

    // Another home gets another key.
    const RunResult other = RunProgram({SimBinary(), "--data", data, "--check"}, "",
                                       {"KAVRO_HOME=" + dir.Path() + "/other"});
    EXPECT_EQ(other.status, 0);
    EXPECT_NE(ReadFile(dir.Path() + "/other/demo/protocol.key"), key);
}

TEST(SimCli, BadDataFileNamesFileAndLine) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("bad.txt", "[server]\nuse_record = 1\nsftp_port = x\n");
    const RunResult r = RunProgram({SimBinary(), "--key-file", key, "--data", data, "--check"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(data + ":3: sftp_port"), std::string::npos) << r.err;
}

TEST(SimCli, TheBundledSeedIsUsable) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const RunResult r = RunProgram({SimBinary(), "--key-file", key, "--check"}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("4 agents, 360 customers under 5 titles"), std::string::npos) << r.err;
}

TEST(SimCli, RefusesBadOptions) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"--port", "70000"},
                                                 {"--port"},
                                                 {"--fault", "1003"},
                                                 {"--fault", "1003:wobble"},
                                                 {"--idle-ms", "0"}}) {
        std::vector<std::string> argv = {SimBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = RunProgram(argv, "");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(RunProgram({SimBinary(), "--help"}, "").status, 0);
}

TEST(SimCli, SftpSecretFileMustBePrivate) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string secret = dir.Write("sftp.secret", "pw\n", 0640);
    const RunResult r = RunProgram(
        {SimBinary(), "--key-file", key, "--data", data, "--sftp-secret-file", secret, "--check"},
        "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
}

class JournalFileTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        s.extraArgs = {"--journal", JournalPath()};
        return s;
    }
    std::string JournalPath() { return sim.Dir() + "/journal.jsonl"; }
};

TEST_F(JournalFileTest, OneMaskedJsonLinePerRequest) {
    const std::string token = MustLogin(kAgent01);
    Request(CRequestProcess::REQ_CALL_HISTORY, {{1, "A001"}});
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = kAgent01.user;
    logout.m_LoginInfo.m_strSvcID = kAgent01.service;
    logout.m_LoginInfo.m_strAgentNm = kAgent01.name;
    logout.m_strToken = token;
    ASSERT_TRUE(logout.Query(false));
    ASSERT_EQ(logout.m_strResult, "0000");

    EXPECT_EQ(ModeOf(JournalPath()), 0600);
    const std::string text = ReadFile(JournalPath());
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_NE(lines[0].find("\"code\":\"1001\""), std::string::npos);
    EXPECT_NE(lines[1].find("\"code\":\"1011\""), std::string::npos);
    EXPECT_NE(lines[1].find("3.무응답"), std::string::npos);
    EXPECT_NE(lines[2].find("\"code\":\"1002\""), std::string::npos);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        EXPECT_NE(line.find("\"result\":\"0000\""), std::string::npos);
    }
    EXPECT_EQ(text.find(kAgent01.password), std::string::npos);
    EXPECT_EQ(text.find(token), std::string::npos);
    EXPECT_EQ(sim.Stderr().find(token), std::string::npos);
    EXPECT_EQ(sim.Stderr().find(kAgent01.password), std::string::npos);
}

}  // namespace
}  // namespace kavro::simtest
