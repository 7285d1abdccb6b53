#include "tools/kavroctl/kavroctl_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/my_format.h"
#include "tests/protocol/peer_fixture.h"

namespace {

using kavro::test::PeerTest;
using Args = std::vector<std::string>;

class KavroctlTest : public PeerTest {
  protected:
    void SetUp() override {
        PeerTest::SetUp();
        m_keyFile = WriteFile("protocol.key", kavro::test::kTestKey + "\n", 0600);
        m_passwordFile = WriteFile("password", "s3cret-pw\n", 0600);
    }
    std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = (m_logDir / name).string();
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    int Run(Args args) {
        m_out.str("");
        m_err.str("");
        return RunKavroctl(args, m_out, m_err);
    }
    Args Server() const {
        return {"--server",   "127.0.0.1", "--port",    std::to_string(m_server->Port()),
                "--key-file", m_keyFile,   "--timeout", "3"};
    }
    static Args Join(Args a, const Args& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::istringstream in(m_out.str());
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
        }
        return lines;
    }
    std::string m_keyFile;
    std::string m_passwordFile;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(KavroctlTest, EncryptAndDecryptRoundTrip) {
    ASSERT_EQ(0, Run({"--key-file", m_keyFile, "encrypt", "0000&상담원&"}));
    const std::string hex = m_out.str().substr(0, m_out.str().size() - 1);
    EXPECT_EQ(g_SrvEnv.Cipher().Encrypt("0000&상담원&"), hex);
    ASSERT_EQ(0, Run({"--key-file", m_keyFile, "decrypt", hex}));
    EXPECT_EQ("0000&상담원& \n", m_out.str());  // 15 bytes and one padding blank
    EXPECT_EQ(1, Run({"--key-file", m_keyFile, "decrypt", "ABCD"}));
    EXPECT_EQ("Decrypt exception 2\n", m_err.str());
}

TEST_F(KavroctlTest, BadUsageExitsTwo) {
    const std::string openKey = WriteFile("open.key", kavro::test::kTestKey, 0644);
    const std::string shortKey = WriteFile("short.key", "tooshort", 0600);
    const std::vector<Args> cases{
        {},
        {"--key-file", m_keyFile, "frobnicate"},
        {"encrypt", "x"},                                        // no key file
        {"--key-file", openKey, "encrypt", "x"},                 // readable by others
        {"--key-file", shortKey, "encrypt", "x"},                // not 16 characters
        {"--key-file", m_keyFile, "login", "u", "s", "a", "p"},  // no password file
        {"--key-file", m_keyFile, "--server", "127.0.0.1", "login", "u", "s", "a", "p",
         "--password", "pw"},
        {"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "16", "--ident", "u", "s",
         "a", "--token", "t"},
        {"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--token", "t"},
        {"--key-file", m_keyFile, "--port", "70000", "encrypt", "x"},
        {"--key-file", m_keyFile, "request", "1", "--ident", "u", "s", "a", "--token", "t"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(2, Run(args)) << joined;
        EXPECT_EQ("", m_out.str()) << joined;
        EXPECT_EQ(std::string::npos, m_err.str().find(kavro::test::kTestKey)) << joined;
    }
}

TEST_F(KavroctlTest, LoginShowsReplyWithSecretsMasked) {
    std::string received;
    Serve([&](const std::string&, const std::string& plain) {
        received = plain;
        return Enc("0000&ok&TOKEN42&10.1.2.3&22&/rec&rec&ftp-secret&1&30");
    });
    ASSERT_EQ(0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "01012345678",
                                     "--password-file", m_passwordFile, "--ignore"})));
    EXPECT_EQ(0u, received.find("0000&agent01&svc01&kim&01012345678&s3cret-pw&Ignore&"));
    const auto lines = OutLines();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ("sent\t0000&agent01&svc01&kim&01012345678&********&Ignore&", lines[0]);
    EXPECT_EQ("result\t0000", lines[1]);
    EXPECT_EQ("field\t2\tTOKEN42", lines[4]);
    EXPECT_EQ("field\t7\t********", lines[9]);
    EXPECT_EQ(std::string::npos, m_out.str().find("s3cret-pw"));
    EXPECT_EQ(std::string::npos, m_out.str().find("ftp-secret"));
}

TEST_F(KavroctlTest, RefusalCodeShowsMessageAndExitsZero) {
    Serve([&](const std::string&, const std::string&) { return Enc("9915&busy"); });
    ASSERT_EQ(0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "010", "--password-file",
                                     m_passwordFile})));
    const auto lines = OutLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("result\t9915", lines[1]);
    EXPECT_EQ("message\t이미 사용중인 상담원입니다. 연결을 끊고 다시 로그인 하시겠습니까?",
              lines[2]);
}

// Every request type round-trips: the peer answers in the form its work code is read in.
TEST_F(KavroctlTest, EveryRequestTypeRoundTrips) {
    std::string lastCode, lastPlain;
    Serve([&](const std::string& code, const std::string& plain) {
        lastCode = code;
        lastPlain = plain;
        if (code == "1013")
            return Enc("0000&ok&20261222103000001");
        if (code == "1016")
            return Enc("0000&ok&12");
        const int n = std::stoi(code);
        const bool list =
            n == 1005 || n == 1006 || n == 1007 || n == 1008 || n == 1010 || n == 1011 || n == 1012;
        return Enc(list ? "0000&ok&K1^홍길동&K2^이순신" : "0000&ok&a^b^c");
    });
    for (int type = 1; type <= 15; ++type) {
        ASSERT_EQ(0, Run(Join(Server(),
                              {"request", std::to_string(type), "--ident", "agent01", "svc01",
                               "kim", "--token", "TKN", "--p", "1", "KEY", "--p", "16", "CALL"})))
            << type << m_err.str();
        EXPECT_EQ(std::to_string(1002 + type), lastCode);
        const std::string sent = OutLines().at(0);
        EXPECT_EQ(0u, sent.find("sent\t0000&agent01svc01kim&TKN&")) << sent;
        EXPECT_EQ(sent.substr(5), CMyFormat::TrimRight(lastPlain)) << type;
        const std::string out = m_out.str();
        if (type == 11) {
            EXPECT_NE(std::string::npos, out.find("\nvalue\t20261222103000001\n"));
        } else if (type == 14) {
            EXPECT_NE(std::string::npos, out.find("\nvalue\t12\n"));
        } else if (type == 3 || type == 4 || type == 5 || type == 6 || type == 8 || type == 9 ||
                   type == 10) {
            EXPECT_NE(std::string::npos, out.find("\nrow\tK1\t홍길동\nrow\tK2\t이순신\n")) << type;
        } else {
            EXPECT_NE(std::string::npos, out.find("\nitem\ta\nitem\tb\nitem\tc\n")) << type;
        }
    }
}

TEST_F(KavroctlTest, TransportFailureExitsOne) {
    Args args{"--server",   "127.0.0.1", "--port", std::to_string(kavro::test::ClosedPort()),
              "--key-file", m_keyFile,   "logout", "u",
              "s",          "a",         "TKN",    "5"};
    EXPECT_EQ(1, Run(args));
    EXPECT_EQ("NetWork Connect Error code(111) msg(fcntl error)\n", m_err.str());
}

}  // namespace
