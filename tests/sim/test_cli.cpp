// The command line of kavro-sim: password hashing, key files, data files, the journal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/sim/sim_fixture.h"
#include "tools/kavro-sim/password_hash.h"

namespace kavro::simtest {
namespace {

// Returns the whole content, or an empty string when the file cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the permission bits, including the set-id and sticky bits, or -1 when stat fails. Tests
// use the -1 to show that a file was not created.
int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(SimCli, HashPasswordReadsStdinAndPrintsAVerifiableHash) {
    const RunResult r = RunProgram({SimBinary(), "--hash-password"}, "s3cret word\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    // The hash is the first line of the output, without its newline.
    const std::string hash = r.out.substr(0, r.out.find('\n'));
    // The password came in with a newline after it and verifies without one, so the line end is
    // not part of what was hashed. The shortened password is there to show that a matching
    // beginning is not enough.
    EXPECT_TRUE(sim::VerifyPassword("s3cret word", hash));
    EXPECT_FALSE(sim::VerifyPassword("s3cret", hash));
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);

    const RunResult again = RunProgram({SimBinary(), "--hash-password"}, "s3cret word\n");
    EXPECT_NE(again.out, r.out);  // a fresh salt each time
    // Empty input is refused with status 2; no hash is made of an empty password.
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
    // The first case has a valid key and only its mode is wrong. The last begins with 16
    // characters that would do as a key, so the refusal shows that a key that is too long is not
    // simply cut.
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
        // Nine characters cover the whole of "short-key" without its newline, and enough of the
        // longer keys to notice if any part of the key's beginning were printed.
        EXPECT_EQ(r.err.find(c.content.substr(0, 9)), std::string::npos) << "key echoed";
    }
    // A key file named on the command line has to exist; the simulator does not fall back to a
    // demo key of its own.
    const RunResult missing = RunProgram(
        {SimBinary(), "--key-file", dir.Path() + "/none.key", "--data", data, "--check"}, "");
    EXPECT_EQ(missing.status, 2);
}

TEST(SimCli, CreatesThePrivateDemoKeyOnFirstUse) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string home = dir.Path() + "/kavro-home";
    // No option names a key here, so the simulator has to find or make one below KAVRO_HOME, a
    // folder that does not exist yet.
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
    // The file holds the 16 characters of the key and a newline, 17 bytes in all.
    ASSERT_EQ(key.size(), 17u);
    EXPECT_EQ(key.back(), '\n');
    for (size_t i = 0; i < 16; ++i) {
        // Codes 33 to 126 are the visible ASCII characters. A space is ruled out as well.
        EXPECT_TRUE(key[i] > 32 && key[i] < 127) << int(key[i]);
    }
    EXPECT_EQ(first.err.find(key.substr(0, 16)), std::string::npos) << "key logged";

    // A second start has to keep the key it finds. If it made a new one, clients that had already
    // read the first could no longer talk to the simulator.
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
    // The bad value stands on the third line, after the section header and a valid setting, so the
    // message has to say ":3:".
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
    // These counts belong to the seed built into the simulator, so a change to that seed has to be
    // carried over to this line.
    EXPECT_NE(r.err.find("4 agents, 360 customers under 5 titles"), std::string::npos) << r.err;
}

TEST(SimCli, RefusesBadOptions) {
    // Spelling out the type of the first element lets the compiler work out the type of the whole
    // list. The cases are an unknown option, a port above 65535, a missing value, a fault without
    // an action, an unknown action and a time of zero.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"--port", "70000"},
                                                 {"--port"},
                                                 {"--fault", "1003"},
                                                 {"--fault", "1003:wobble"},
                                                 {"--idle-ms", "0"}}) {
        // No key or data file is given, because these options have to be refused before either
        // would be needed.
        std::vector<std::string> argv = {SimBinary()};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = RunProgram(argv, "");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(RunProgram({SimBinary(), "--help"}, "").status, 0);
}

TEST(SimCli, HelpListsEveryOption) {
    const RunResult r = RunProgram({SimBinary(), "--help"}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    // The list is kept by hand, so a new option is only covered once it is added here as well.
    for (const char* option : {"--config",
                               "--listen",
                               "--port",
                               "--key-file",
                               "--secrets-file",
                               "--data",
                               "--sftp-secret-file",
                               "--journal",
                               "--log-file",
                               "--control-port",
                               "--fault",
                               "--idle-ms",
                               "--first-byte-ms",
                               "--request-timeout-ms",
                               "--hold-ms",
                               "--max-connections",
                               "--max-per-peer",
                               "--max-request-bytes",
                               "--workers",
                               "--check",
                               "--hash-password"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST(SimCli, UsageErrorsNameTheOptionAndTheValueAtFault) {
    struct Case {
        std::vector<std::string> args;
        // The texts that must all appear in the error message. An empty list means that the
        // arguments are valid and the check has to pass, so one table covers both outcomes.
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {{"--bogus"}, {"--bogus"}},
        {{"--port", "localhost"}, {"--port", "'localhost'"}},
        {{"--port", "70000"}, {"--port", "70000"}},
        {{"--port", "010"}, {}},  // decimal: 10 is a valid port, not octal 8
        {{"--idle-ms", "0x10"}, {"--idle-ms", "'0x10'"}},
        {{"--max-request-bytes", "10"}, {"--max-request-bytes", "10"}},
        {{"--fault", "1003:wobble"}, {"--fault", "wobble"}},
        {{"--check", "stray"}, {"stray"}},
        {{"--listen", "localhost"}, {"--listen", "'localhost' is not a dotted IPv4 address"}},
        {{"--listen", "127.0.0.256"}, {"--listen", "'127.0.0.256'"}},
        {{"--listen", "127.0.0.1"}, {}},
        {{"--listen", "0.0.0.0"}, {}},
    };
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("data.txt", MakeTestData());
    for (const Case& c : cases) {
        // The key and data files are good in every case, so a refusal can only come from the
        // arguments under test.
        std::vector<std::string> argv = {SimBinary(), "--key-file", key, "--data", data};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("--check");
        const RunResult r = RunProgram(argv, "");
        if (c.named.empty()) {
            EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.args[0];
        for (const std::string& text : c.named) {
            EXPECT_NE(r.err.find(text), std::string::npos) << text << " in: " << r.err;
        }
        // Refused while the options are read: the data was neither loaded nor logged.
        EXPECT_EQ(r.err.find(" agents, "), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err.find("data " + data), std::string::npos) << c.args[0] << ": " << r.err;
    }
}

TEST(SimCli, ConfigFileSetsTheDocumentedKeysAndTheCommandLineWins) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("data.txt", MakeTestData());
    // The file mixes settings of the console with those of the simulator, and the simulator has to
    // accept both. The folder named by data_dir is never created here, and the check must pass all
    // the same. The last line also shows that several faults are separated by spaces.
    const std::string config = dir.Write("kavro.conf",
                                         "# console and simulator share this file\n"
                                         "server_address = 127.0.0.1\n"
                                         "server_port = 0\n"
                                         "data_dir = /somewhere/else\n"
                                         "sim_key_file = " +
                                             key + "\nsim_data_file = " + data +
                                             "\nsim_faults = 1003:result:9900 1005:close\n");
    const RunResult ok = RunProgram({SimBinary(), "--config", config, "--check"}, "");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.err.find(data), std::string::npos) << ok.err;  // the file's data file

    // The command line wins over the file.
    const std::string other = dir.Write("other.txt", "[server]\nsftp_port = x\n");
    const RunResult wins =
        RunProgram({SimBinary(), "--config", config, "--data", other, "--check"}, "");
    EXPECT_EQ(wins.status, 2);
    EXPECT_NE(wins.err.find(other + ":2"), std::string::npos) << wins.err;

    struct Bad {
        std::string text;
        std::string named;
    };
    // Misspelt keys such as sim_idel_ms are refused and named, since skipping them would leave a
    // default in force without a word. The message for server_address names both the key in the
    // file and the matching option, --listen.
    const Bad bads[] = {
        {"server_port = 7x\n", "server_port = 7x"},
        {"sim_idle_ms = 0\n", "sim_idle_ms = 0"},
        {"sim_faults = 1003:wobble\n", "sim_faults"},
        {"sim_idel_ms = 5\n", "unknown key 'sim_idel_ms'"},
        {"colour = red\n", "bad.conf: unknown key 'colour'"},
        {"server_adress = 127.0.0.1\n", "bad.conf: unknown key 'server_adress'"},
        {"server_address = localhost\n", "server_address = localhost: --listen: 'localhost'"},
        {"no equals sign\n", "bad.conf:1"},
    };
    for (const Bad& b : bads) {
        const std::string bad = dir.Write("bad.conf", b.text);
        const RunResult r = RunProgram({SimBinary(), "--config", bad, "--check"}, "");
        EXPECT_EQ(r.status, 2) << b.text;
        EXPECT_NE(r.err.find(b.named), std::string::npos) << b.named << " in: " << r.err;
    }
    // A configuration file given by name has to exist; the simulator does not carry on with
    // defaults.
    const RunResult missing =
        RunProgram({SimBinary(), "--config", dir.Path() + "/none.conf", "--check"}, "");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.conf"), std::string::npos) << missing.err;
}

// The file that scripts/run --sim-start writes for the clients serves the simulator too: the
// keys every tool takes are accepted, and the clients' key_file is the key unless the simulator
// has its own.
TEST(SimCli, AClientsConfigurationFileServesTheSimulator) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string key = dir.Write("protocol.key", std::string(kTestKey) + "\n");
    // key_file is a bare name and the key lies beside client.conf, so the name has to be resolved
    // against the folder of the configuration file and not against the working directory.
    const std::string config = dir.Write("client.conf",
                                         "server_address = 127.0.0.1\n"
                                         "server_port = 0\n"
                                         "key_file = protocol.key\n"
                                         "update_version_url = http://127.0.0.1:9/version.htm\n"
                                         "update_package_url = http://127.0.0.1:9/p.apk\n");
    const std::string home = dir.Path() + "/home";
    const RunResult r = RunProgram({SimBinary(), "--config", config, "--data", data, "--check"}, "",
                                   {"KAVRO_HOME=" + home});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(home + "/demo/protocol.key"), -1) << "the demo key was made: key_file unused";

    // key_file is read as the key: an open one is refused.
    ::chmod(key.c_str(), 0644);
    const RunResult open = RunProgram({SimBinary(), "--config", config, "--data", data, "--check"},
                                      "", {"KAVRO_HOME=" + home});
    EXPECT_EQ(open.status, 2);
    EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
    // sim_key_file wins over it.
    const std::string own = dir.Write("own.key", std::string(kTestKey) + "\n");
    // protocol.key still has mode 0644 from the step above and would be refused if it were used,
    // so status 0 shows that sim_key_file was chosen.
    const std::string both =
        dir.Write("both.conf", "key_file = protocol.key\nsim_key_file = " + own + "\n");
    const RunResult wins = RunProgram({SimBinary(), "--config", both, "--data", data, "--check"},
                                      "", {"KAVRO_HOME=" + home});
    EXPECT_EQ(wins.status, 0) << wins.err;
}

TEST(SimCli, TheProtocolKeyMayComeFromTheConsolesSecretsFile) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string secrets =
        dir.Write("secrets.conf", "protocol_key = " + std::string(kTestKey) + "\n");
    // The key is reached in two steps: the configuration names the secrets file, and that file
    // holds protocol_key. The second run below names the secrets file directly with
    // --secrets-file, so both ways in are covered.
    const std::string config = dir.Write("kavro.conf", "secrets_file = " + secrets + "\n");
    const RunResult ok = RunProgram({SimBinary(), "--config", config, "--data", data, "--check"},
                                    "", {"KAVRO_HOME=" + dir.Path() + "/home"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // -1 means that the file does not exist: with a key from the secrets file, no demo key may be
    // made.
    EXPECT_EQ(ModeOf(dir.Path() + "/home/demo/protocol.key"), -1) << "demo key made anyway";
    ::chmod(secrets.c_str(), 0644);
    const RunResult open =
        RunProgram({SimBinary(), "--secrets-file", secrets, "--data", data, "--check"}, "");
    EXPECT_EQ(open.status, 2);
    EXPECT_NE(open.err.find("chmod 600"), std::string::npos) << open.err;
    EXPECT_EQ(open.err.find(kTestKey), std::string::npos) << "key echoed";
}

TEST(SimCli, AnOpenKeyFileIsBlamedOnTheOptionItCameFrom) {
    TempDir dir;
    const std::string data = dir.Write("data.txt", MakeTestData());
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n", 0644);
    const RunResult given =
        RunProgram({SimBinary(), "--key-file", key, "--data", data, "--check"}, "");
    EXPECT_EQ(given.status, 2);
    EXPECT_NE(given.err.find("--key-file"), std::string::npos) << given.err;
    // protocol_key is a setting of the secrets file, which plays no part in this run, so naming it
    // would send the user to the wrong place.
    EXPECT_EQ(given.err.find("protocol_key"), std::string::npos) << given.err;

    const std::string home = dir.Path() + "/home";
    // The first run is only there to create the demo key, whose mode is then loosened. Read
    // permission for the group, 0640, is already enough for a refusal.
    ASSERT_EQ(
        RunProgram({SimBinary(), "--data", data, "--check"}, "", {"KAVRO_HOME=" + home}).status, 0);
    ::chmod((home + "/demo/protocol.key").c_str(), 0640);
    const RunResult demo =
        RunProgram({SimBinary(), "--data", data, "--check"}, "", {"KAVRO_HOME=" + home});
    EXPECT_EQ(demo.status, 2);
    EXPECT_NE(demo.err.find("chmod 600"), std::string::npos) << demo.err;
    // The user gave no --key-file here, yet the message must still mention it, as the option that
    // supplies another key.
    EXPECT_NE(demo.err.find("--key-file"), std::string::npos) << demo.err;
}

TEST(SimCli, TheLogFileIsPrivateAndAppendedOnEveryStart) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("data.txt", MakeTestData());
    // Neither run nor run/logs exists beforehand; the simulator has to create both, and the modes
    // checked below show that it keeps them private.
    const std::string log = dir.Path() + "/run/logs/kavro-sim.log";
    // Two starts share one log file. Each writes a "log opened on" line, so finding two of them
    // afterwards shows that the second start added to the file and did not empty it.
    for (int run = 0; run < 2; ++run) {
        const RunResult r = RunProgram(
            {SimBinary(), "--key-file", key, "--data", data, "--log-file", log, "--check"}, "");
        ASSERT_EQ(r.status, 0) << r.err;
        // With --log-file the log lines go to the file instead of stderr. The data summary with
        // its count of agents stands for them here and is looked for in the file at the end.
        EXPECT_EQ(r.err.find("agents"), std::string::npos) << "log lines on stderr: " << r.err;
    }
    EXPECT_EQ(ModeOf(dir.Path() + "/run"), 0700);
    EXPECT_EQ(ModeOf(dir.Path() + "/run/logs"), 0700);
    EXPECT_EQ(ModeOf(log), 0600);
    const std::string text = ReadFile(log);
    size_t opened = 0;
    // Each search starts one character after the last hit, so every occurrence is counted once and
    // the loop ends when none is left.
    for (size_t at = text.find("log opened on "); at != std::string::npos;
         at = text.find("log opened on ", at + 1)) {
        ++opened;
    }
    EXPECT_EQ(opened, 2u) << text;
    EXPECT_NE(text.find(" agents, "), std::string::npos) << text;
}

TEST(SimCli, SftpSecretFileMustBePrivate) {
    TempDir dir;
    const std::string key = dir.Write("k.key", std::string(kTestKey) + "\n");
    const std::string data = dir.Write("data.txt", MakeTestData());
    // The key and data files are good and only the secret can be read by the group, so the refusal
    // must come from its mode of 0640.
    const std::string secret = dir.Write("sftp.secret", "pw\n", 0640);
    const RunResult r = RunProgram(
        {SimBinary(), "--key-file", key, "--data", data, "--sftp-secret-file", secret, "--check"},
        "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("chmod 600"), std::string::npos) << r.err;
}

// Runs the simulator with a journal in its private folder. SetUp of the base class calls Options
// before starting the simulator, and JournalPath can already be used then, because the folder
// belongs to sim and is made when sim is constructed.
class JournalFileTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        s.extraArgs = {"--journal", JournalPath()};
        return s;
    }
    // In a folder the simulator creates.
    std::string JournalPath() { return sim.Dir() + "/run/journal.jsonl"; }
};

// Makes three requests in a fixed order, a login, a call history query and a logout, and expects
// one journal line for each in that same order.
TEST_F(JournalFileTest, OneMaskedJsonLinePerRequest) {
    const std::string token = MustLogin(kAgent01);
    Request(CRequestProcess::REQ_CALL_HISTORY, {{1, "A001"}});
    // The logout goes through the same class as the login, with Query(false). It carries the
    // agent's details and the token from the login, and appears in the journal as code 1002.
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = kAgent01.user;
    logout.m_LoginInfo.m_strSvcID = kAgent01.service;
    logout.m_LoginInfo.m_strAgentNm = kAgent01.name;
    logout.m_strToken = token;
    ASSERT_TRUE(logout.Query(false));
    ASSERT_EQ(logout.m_strResult, "0000");

    EXPECT_EQ(ModeOf(JournalPath()), 0600);
    EXPECT_EQ(ModeOf(sim.Dir() + "/run"), 0700);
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
        // Checking the braces and the result on each line shows that every record is complete and
        // stands on one line.
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        EXPECT_NE(line.find("\"result\":\"0000\""), std::string::npos);
    }
    // The password and the token both passed through the simulator in these requests. Neither may
    // turn up in the journal or in the log, which is why both files are searched.
    EXPECT_EQ(text.find(kAgent01.password), std::string::npos);
    EXPECT_EQ(text.find(token), std::string::npos);
    EXPECT_EQ(sim.Stderr().find(token), std::string::npos);
    EXPECT_EQ(sim.Stderr().find(kAgent01.password), std::string::npos);
}

}  // namespace
}  // namespace kavro::simtest
