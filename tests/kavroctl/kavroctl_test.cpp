// kavroctl against a real peer on 127.0.0.1: the exchanges and what they print, usage errors
// that name what is wrong, help, the configuration and secrets files, the session token kept
// off the command line, and output that a reply cannot forge.
#include "tools/kavroctl/kavroctl_cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/my_format.h"
#include "tests/protocol/peer_fixture.h"
#include "tools/kavroctl/kavroctl_output.h"

namespace {

using kavro::test::PeerTest;
using Args = std::vector<std::string>;

class KavroctlTest : public PeerTest {
  protected:
    void SetUp() override {
        PeerTest::SetUp();
        // Mode 0600 matters: key and token files with mode 0644 are refused, as the usage test
        // shows.
        m_keyFile = WriteFile("protocol.key", kavro::test::kTestKey + "\n", 0600);
        m_passwordFile = WriteFile("password", "s3cret-pw\n", 0600);
        m_tokenFile = WriteFile("token", "TKN\n", 0600);
        // No secrets file of the user's own is read by these tests.
        m_env.strKavroHome = (m_logDir / "home").string();
        m_env.strHomeDir = m_logDir.string();
    }
    // The mode is set by chmod because the permissions given to a new file depend on the umask. A
    // file of the same name is overwritten.
    std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = (m_logDir / name).string();
        // The temporary stream is destroyed at the end of this statement, so the text is written
        // out before the path is handed to kavroctl.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    // Both outputs are cleared first, so a test must read or copy what it needs before the next
    // Run. With the default input, standard input is empty and ends at once.
    int Run(Args args, const std::string& input = "") {
        m_out.str("");
        m_err.str("");
        std::istringstream in(input);
        return RunKavroctl(args, in, m_out, m_err, m_env);
    }
    // The port is read from the current peer at the time of the call, so the list should be built
    // after Serve or ServeRaw and not kept across them.
    Args Server() const {
        return {"--server",   "127.0.0.1", "--port",    std::to_string(m_server->Port()),
                "--key-file", m_keyFile,   "--timeout", "3"};
    }
    // The order is kept, a before b. The tests use this to put the general options ahead of the
    // command and its arguments.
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
    // Serves replies encrypted with another key than the one kavroctl is given.
    void ServeOtherKey() {
        ServeRaw([](int fd) {
            kavro::test::TestServer::ReadRequest(fd);
            CAESEncrypt other;
            other.Initialize("AnotherKey123456");
            // The text is a well-formed login reply, so the key is the one thing wrong with it.
            kavro::test::TestServer::WriteAll(fd, other.Encrypt("0000&ok&TOKEN42&10.1.2.3&22"));
        });
    }
    std::string m_keyFile;
    std::string m_passwordFile;
    std::string m_tokenFile;
    kavro::ctl::CCtlEnvironment m_env;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(KavroctlTest, EncryptAndDecryptRoundTrip) {
    ASSERT_EQ(0, Run({"--key-file", m_keyFile, "encrypt", "0000&상담원&"}));
    // Drops the line break that ends the output, since the cipher text is passed back as an
    // argument below.
    const std::string hex = m_out.str().substr(0, m_out.str().size() - 1);
    // The command must produce the same digits as the cipher object inside the program, not merely
    // something that it can read back itself.
    EXPECT_EQ(g_SrvEnv.Cipher().Encrypt("0000&상담원&"), hex);
    ASSERT_EQ(0, Run({"--key-file", m_keyFile, "decrypt", hex}));
    EXPECT_EQ("0000&상담원& \n", m_out.str());  // 15 bytes and one padding blank
    // A HEX that is no cipher text is bad usage, like every other wrong argument.
    EXPECT_EQ(2, Run({"--key-file", m_keyFile, "decrypt", "ABCD"}));
    // ABCD is uppercase hexadecimal but has 4 digits, so it fails on the block length of 32. The
    // whole message is compared, which also rules out a second line.
    EXPECT_EQ(
        "kavroctl: decrypt: 'ABCD' is not a cipher text (uppercase hexadecimal, whole blocks of "
        "32 digits)\n",
        m_err.str());
}

// Every usage error ends with status 2, prints nothing on stdout, names the option or the
// value at fault, and never shows the key.
TEST_F(KavroctlTest, BadUsageExitsTwoNamingWhatIsWrong) {
    // Each file has a single fault: this one holds the right key with mode 0644, the next has the
    // right mode but a key that is too short.
    const std::string openKey = WriteFile("open.key", kavro::test::kTestKey, 0644);
    const std::string shortKey = WriteFile("short.key", "tooshort", 0600);
    const std::string openToken = WriteFile("open.token", "TKN", 0644);
    // A complete identity and token. Cases that end with it fail for the one argument under test
    // and not for a missing option.
    const Args ident{"--ident", "u", "s", "a", "--token-file", m_tokenFile};
    struct CCase {
        Args args;
        std::string message;
    };
    // The rows pair a command line with the start of its error text. Several use "encrypt x",
    // which needs no server, to show that a bad --port, --server or --timeout is refused even when
    // the command would not use it. The last row has the right length, 32 digits, and fails
    // because they are lowercase; ZZZ fails on its letters and its length.
    const std::vector<CCase> cases{
        {{}, "a command is needed"},
        {{"--key-file", m_keyFile, "frobnicate"}, "unknown command 'frobnicate'"},
        {{"encrypt", "x"}, "no protocol key: give --key-file FILE"},
        {{"--key-file", openKey, "encrypt", "x"}, "--key-file: permissions 0644 for '" + openKey},
        {{"--key-file", shortKey, "encrypt", "x"}, shortKey + ": "},
        {{"--key-file", m_keyFile, "login", "u", "s", "a", "p"}, "--password-file is required"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "login", "u", "s", "a", "p",
          "--password", "pw"},
         "--password: passwords are read from a file"},
        {Join({"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "16"}, ident),
         "TYPE: '16' is not a request type"},
        {Join({"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "lists"}, ident),
         "TYPE: 'lists' is not a request type"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--token-file",
          m_tokenFile},
         "--ident is required"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--ident", "u", "s"},
         "--ident"},
        {Join({"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--p", "25", "x"},
              ident),
         "--p: '25' is not a parameter number from 1 to 19"},
        {Join({"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--p", "x", "y"},
              ident),
         "--p: 'x' is not a parameter number from 1 to 19"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "request", "3", "--ident", "u", "s",
          "a", "--token", "TKN"},
         "--token: the session token is not taken on the command line"},
        {{"--key-file", m_keyFile, "--port", "70000", "encrypt", "x"},
         "--port: '70000' is not a port number from 1 to 65535"},
        {{"--key-file", m_keyFile, "--server", "localhost", "encrypt", "x"},
         "--server: 'localhost' is not a dotted IPv4 address"},
        {Join({"--key-file", m_keyFile, "request", "1"}, ident), "request needs the server"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "logout", "u", "s", "a", "five",
          "--token-file", m_tokenFile},
         "SECONDS: 'five' is not a number of seconds"},
        {{"--key-file", m_keyFile, "--server", "127.0.0.1", "logout", "u", "s", "a", "5",
          "--token-file", openToken},
         "--token-file: permissions 0644"},
        {{"--key-file", m_keyFile, "--fast", "encrypt", "x"}, "unknown argument '--fast'"},
        {{"--key-file", m_keyFile, "encrypt", "x", "y"}, "unexpected argument 'y' after encrypt"},
        {{"--key-file", m_keyFile, "--timeout", "0", "encrypt", "x"},
         "--timeout: '0' is not a number of seconds from 1 to 3600"},
        {{"help", "frob"}, "help: 'frob' is neither a command nor a request type"},
        {{"--key-file", m_keyFile, "decrypt", "ZZZ"}, "decrypt: 'ZZZ' is not a cipher text"},
        {{"--key-file", m_keyFile, "decrypt", std::string(32, 'a')},
         "decrypt: '" + std::string(32, 'a') + "' is not a cipher text"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(2, Run(c.args)) << joined;
        EXPECT_EQ("", m_out.str()) << joined;
        // The program name is part of the text searched for, so the message must follow it
        // directly and not merely occur somewhere in the output.
        EXPECT_NE(std::string::npos, m_err.str().find("kavroctl: " + c.message)) << joined << "\n"
                                                                                 << m_err.str();
        // The key is searched for in every case, including the one whose key file has open
        // permissions and holds the real key.
        EXPECT_EQ(std::string::npos, m_err.str().find(kavro::test::kTestKey)) << joined;
    }
}

TEST_F(KavroctlTest, HelpShowsTheUsageOfKavroctlOfACommandAndOfARequestType) {
    struct CCase {
        Args args;
        std::vector<std::string> shown;
    };
    // Texts that begin and end with a line break pin a whole line of the help, with its indent.
    // The request rows show that a type can be named by its number or by its work code, which is
    // the number plus 1002: 4 is 1006 and 11 is 1013. One row puts --server before help to show
    // that general options may precede it.
    const std::vector<CCase> cases{
        {{"--help"},
         {"usage: kavroctl [options] COMMAND", "login", "--token-file", "\\xHH", "--show-token",
          "\n  kavroctl sftp-check [--connect-timeout S] [--timeout S] HOST PORT FOLDER "
          "SECRETS_FILE\n",
          "\n  kavroctl recordings [--txt DIR] [--rec DIR] [--err DIR] [--log DIR] "
          "[DATA_FOLDER]\n"}},
        {{"help"}, {"usage: kavroctl [options] COMMAND", "Exit status"}},
        {{"help", "login"},
         {"usage: kavroctl login [options] USER SVC AGENT PHONE", "--password-file",
          "--save-token"}},
        {{"login", "--help"}, {"usage: kavroctl login [options] USER SVC AGENT PHONE", "--ignore"}},
        {{"help", "request"}, {"usage: kavroctl request", "  4  1006  reserved calls"}},
        {{"--server", "127.0.0.1", "help", "4"}, {"request 4: work code 1006", "3 2 1"}},
        {{"help", "1013"}, {"request 11: work code 1013", "16 15 6 19"}},
        {{"help", "recordings"}, {"usage: kavroctl recordings", "[DATA_FOLDER]"}},
        {{"help", "sftp-check"}, {"usage: kavroctl sftp-check", "SECRETS_FILE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Help needs neither a key file nor a token: none of these command lines gives one, and
        // they still end with 0.
        ASSERT_EQ(0, Run(c.args)) << m_err.str();
        EXPECT_EQ("", m_err.str());
        for (const std::string& text : c.shown) {
            EXPECT_NE(std::string::npos, m_out.str().find(text)) << text << "\n" << m_out.str();
        }
    }
}

// "help COMMAND" and "COMMAND --help" are one text, for every command.
TEST_F(KavroctlTest, HelpOfACommandIsTheTextOfItsOwnHelpOption) {
    for (const std::string command :
         {"encrypt", "decrypt", "login", "logout", "request", "sftp-check", "recordings"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(0, Run({"help", command})) << m_err.str();
        // Copied because the next Run clears m_out.
        const std::string viaHelp = m_out.str();
        ASSERT_EQ(0, Run({command, "--help"})) << m_err.str();
        EXPECT_EQ(viaHelp, m_out.str());
        EXPECT_NE(std::string::npos, viaHelp.find("usage: kavroctl " + command)) << viaHelp;
        // Not the footer of kavroctl's own help.
        EXPECT_EQ(std::string::npos, viaHelp.find("Run 'kavroctl help COMMAND'")) << viaHelp;
    }
}

TEST_F(KavroctlTest, LoginShowsReplyWithSecretsMaskedAndSavesTheTokenPrivately) {
    std::string received;
    Serve([&](const std::string&, const std::string& plain) {
        // Keeps the decrypted request, so the test can compare what was sent with what was
        // printed.
        received = plain;
        return Enc("0000&ok&TOKEN42&10.1.2.3&22&/rec&rec&ftp-secret&1&30");
    });
    const std::string saved = (m_logDir / "session.token").string();
    ASSERT_EQ(
        0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "01012345678", "--password-file",
                               m_passwordFile, "--ignore", "--save-token", saved})))
        << m_err.str();
    // The peer gets the real password, without the line break that ends the password file, while
    // the "sent" line below shows asterisks in its place.
    EXPECT_EQ(0u, received.find("0000&agent01&svc01&kim&01012345678&s3cret-pw&Ignore&"));
    const auto lines = OutLines();
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ("sent\t0000&agent01&svc01&kim&01012345678&********&Ignore&", lines[0]);
    EXPECT_EQ("result\t0000", lines[1]);
    // The session token is masked like the passwords, and saved all the same.
    EXPECT_EQ("field\t2\t********", lines[4]);
    EXPECT_EQ("field\t3\t10.1.2.3", lines[5]);
    EXPECT_EQ("field\t7\t********", lines[9]);
    // Searching the whole output catches a secret printed on a line that the checks above do not
    // index.
    EXPECT_EQ(std::string::npos, m_out.str().find("s3cret-pw"));
    EXPECT_EQ(std::string::npos, m_out.str().find("ftp-secret"));
    EXPECT_EQ(std::string::npos, m_out.str().find("TOKEN42"));

    // The token file is the owner's only, and the next request takes it.
    struct stat st {};
    ASSERT_EQ(0, ::stat(saved.c_str(), &st));
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    Serve([&](const std::string&, const std::string& plain) {
        received = plain;
        return Enc("0000&ok");
    });
    ASSERT_EQ(0, Run(Join(Server(), {"request", "1", "--ident", "agent01", "svc01", "kim",
                                     "--token-file", saved})))
        << m_err.str();
    // A work request joins user, service and agent into one field, agent01svc01kim, where login
    // sends three. The token read from the saved file comes next.
    EXPECT_EQ(0u, received.find("0000&agent01svc01kim&TOKEN42&")) << received;
    EXPECT_EQ(std::string::npos, m_out.str().find("TOKEN42")) << m_out.str();
}

// The session token is masked wherever kavroctl would print it (the sent lines of logout and
// of every request, field 2 of a login reply) unless --show-token asks for it; what is sent is
// the real token either way.
TEST_F(KavroctlTest, TheSessionTokenIsShownOnlyWithShowToken) {
    std::string received;
    Serve([&](const std::string& code, const std::string& plain) {
        received = plain;
        // Work code 1001 is the login, which needs the long reply with a token; the logout and the
        // work request get a plain success. One handler can so serve the whole test.
        return Enc(code == "1001" ? "0000&ok&TOKEN42&10.1.2.3&22&/rec&rec&ftp-secret&1&30"
                                  : "0000&ok");
    });
    struct CCase {
        Args exchange;
        std::string sentMasked;  // the sent line without --show-token
        std::string sentShown;   // and with it
        std::string onTheWire;   // the start of what the server received
    };
    // The mask has eight asterisks whatever it hides, the three letters of TKN here as well as the
    // longer password of the login test, so it does not give away the length.
    const CCase cases[] = {
        {{"logout", "agent01", "svc01", "kim", "5", "--token-file", m_tokenFile},
         "sent\t0000&agent01&svc01&kim&&********&&5&",
         "sent\t0000&agent01&svc01&kim&&TKN&&5&",
         "0000&agent01&svc01&kim&&TKN&&5&"},
        {{"request", "4", "--ident", "agent01", "svc01", "kim", "--token-file", m_tokenFile},
         "sent\t0000&agent01svc01kim&********&",
         "sent\t0000&agent01svc01kim&TKN&",
         "0000&agent01svc01kim&TKN&"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.exchange[0]);
        ASSERT_EQ(0, Run(Join(Server(), c.exchange))) << m_err.str();
        // A position of 0 means that the line starts with the text; what follows it is left open.
        // at(0) throws when nothing was printed, which fails the test instead of reading past the
        // end.
        EXPECT_EQ(0u, OutLines().at(0).find(c.sentMasked)) << m_out.str();
        EXPECT_EQ(std::string::npos, m_out.str().find("TKN")) << m_out.str();
        // The wire text is checked after both runs, because masking may change the printed line
        // but not the request.
        EXPECT_EQ(0u, received.find(c.onTheWire)) << received;
        ASSERT_EQ(0, Run(Join(Join(Server(), {"--show-token"}), c.exchange))) << m_err.str();
        EXPECT_EQ(0u, OutLines().at(0).find(c.sentShown)) << m_out.str();
        EXPECT_EQ(0u, received.find(c.onTheWire)) << received;
    }
    const Args login{"login", "agent01", "svc01", "kim", "010", "--password-file", m_passwordFile};
    ASSERT_EQ(0, Run(Join(Join(Server(), {"--show-token"}), login))) << m_err.str();
    EXPECT_EQ("field\t2\tTOKEN42", OutLines().at(4));
    // The passwords stay masked with it.
    EXPECT_EQ("field\t7\t********", OutLines().at(9));
    EXPECT_EQ(std::string::npos, m_out.str().find("s3cret-pw"));
}

TEST_F(KavroctlTest, RefusalCodeShowsMessageAndExitsZero) {
    Serve([&](const std::string&, const std::string&) { return Enc("9915&busy"); });
    // A refusal by the server is still a completed exchange, so the exit status is 0. Status 1 is
    // for a failed exchange and 2 for bad usage, and a script has to read the "result" line to
    // learn of the refusal.
    ASSERT_EQ(0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "010", "--password-file",
                                     m_passwordFile})));
    const auto lines = OutLines();
    ASSERT_GE(lines.size(), 3u);
    // The message is the program's own text for code 9915; the word "busy" from the reply is not
    // what is printed.
    EXPECT_EQ("result\t9915", lines[1]);
    EXPECT_EQ("message\t이미 사용중인 상담원입니다. 연결을 끊고 다시 로그인 하시겠습니까?",
              lines[2]);
    // The answer to that question is --ignore.
    EXPECT_NE(std::string::npos, m_err.str().find("log in again with --ignore")) << m_err.str();
    // The peer refuses again, but the hint must be gone: advice to add --ignore is of no use to a
    // user who has just given it.
    ASSERT_EQ(0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "010", "--password-file",
                                     m_passwordFile, "--ignore"})));
    EXPECT_EQ("", m_err.str());
    // A refused login leaves a token file as it was.
    ASSERT_EQ(0, Run(Join(Server(), {"login", "agent01", "svc01", "kim", "010", "--password-file",
                                     m_passwordFile, "--ignore", "--save-token", m_tokenFile})));
    EXPECT_NE(std::string::npos, m_err.str().find("--save-token: the login gave no session token "
                                                  "(result 9915)"))
        << m_err.str();
    // The file held TKN from SetUp. Reading it back shows that the failed login neither emptied
    // nor replaced it.
    std::ifstream token(m_tokenFile);
    std::string kept;
    std::getline(token, kept);
    EXPECT_EQ("TKN", kept);
}

// Every request type round-trips: the peer answers in the form its work code is read in. The
// token comes from standard input.
TEST_F(KavroctlTest, EveryRequestTypeRoundTrips) {
    std::string lastCode, lastPlain;
    Serve([&](const std::string& code, const std::string& plain) {
        lastCode = code;
        lastPlain = plain;
        // These two codes answer with one value, so they are handled before the split between
        // lists and items. They are types 11 and 14 in the loop below.
        if (code == "1013")
            return Enc("0000&ok&20261222103000001");
        if (code == "1016")
            return Enc("0000&ok&12");
        const int n = std::stoi(code);
        const bool list =
            n == 1005 || n == 1006 || n == 1007 || n == 1008 || n == 1010 || n == 1011 || n == 1012;
        // In the list form & separates the records and ^ the key from the name, giving two rows
        // here. In the other form ^ separates the items of one field, giving three.
        return Enc(list ? "0000&ok&K1^홍길동&K2^이순신" : "0000&ok&a^b^c");
    });
    // For type 3 the peer must see code 1005, which is in the list above, so the output must have
    // "row" lines; type 1 is code 1003 and gives "item" lines. The list of types below has to
    // match the list of codes above.
    for (int type = 1; type <= 15; ++type) {
        ASSERT_EQ(0, Run(Join(Server(), {"--show-token", "request", std::to_string(type), "--ident",
                                         "agent01", "svc01", "kim", "--token-file", "-", "--p", "1",
                                         "KEY", "--p", "16", "CALL"}),
                         "TKN\n"))
            << type << m_err.str();
        EXPECT_EQ(std::to_string(1002 + type), lastCode);
        const std::string sent = OutLines().at(0);
        EXPECT_EQ(0u, sent.find("sent\t0000&agent01svc01kim&TKN&")) << sent;
        // substr(5) skips the word "sent" and its tab. The trailing blanks are trimmed from the
        // received text because the cipher pads it to whole blocks. The comparison needs
        // --show-token, as the masked line would differ from the request.
        EXPECT_EQ(sent.substr(5), CMyFormat::TrimRight(lastPlain)) << type;
        const std::string out = m_out.str();
        if (type == 11) {
            // The line breaks on both sides make the match a complete line, so a longer value or
            // other text before it would not pass.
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
    // A work code names its type as well.
    ASSERT_EQ(0, Run(Join(Server(), {"request", "1006", "--ident", "agent01", "svc01", "kim",
                                     "--token-file", m_tokenFile})));
    EXPECT_EQ("1006", lastCode);
    // No token on standard input is a usage error.
    EXPECT_EQ(2,
              Run(Join(Server(), {"request", "1", "--ident", "a", "s", "k", "--token-file", "-"})));
    // This Run passes no input, so the token that "-" asks for is missing.
    EXPECT_NE(std::string::npos, m_err.str().find("no token on standard input"));
}

TEST_F(KavroctlTest, AFailedExchangeNamesTheServerAndWhatWentWrong) {
    // A refused connection is named as the connect that it is, with the system's text, and the
    // part of the console's log line to look for; not as the transport's internal step.
    const int closed = kavro::test::ClosedPort();
    // The arguments are written out because Server() would give the port of the running peer. The
    // status is 1, not 2: the command line is right and the exchange failed.
    EXPECT_EQ(1, Run({"--server", "127.0.0.1", "--port", std::to_string(closed), "--key-file",
                      m_keyFile, "logout", "u", "s", "a", "5", "--token-file", m_tokenFile}));
    EXPECT_EQ("kavroctl: 127.0.0.1:" + std::to_string(closed) +
                  ": connect: Connection refused (errno 111); the console logs \"NetWork Connect "
                  "Error code(111)\"\n",
              m_err.str());
    EXPECT_EQ(std::string::npos, m_err.str().find("fcntl")) << m_err.str();

    // A peer that answers under another key: login, logout and work requests alike.
    ServeOtherKey();
    // The three kinds of exchange must give the same text under the wrong key, which is compared
    // in full.
    const Args exchanges[] = {
        {"login", "agent01", "svc01", "kim", "010", "--password-file", m_passwordFile},
        {"logout", "agent01", "svc01", "kim", "0", "--token-file", m_tokenFile},
        {"request", "4", "--ident", "agent01", "svc01", "kim", "--token-file", m_tokenFile},
    };
    for (const Args& exchange : exchanges) {
        SCOPED_TRACE(exchange[0]);
        EXPECT_EQ(1, Run(Join(Server(), exchange)));
        EXPECT_EQ("kavroctl: 127.0.0.1:" + std::to_string(m_server->Port()) +
                      ": wrong key or not a KAVRO server (the reply cannot be read with this "
                      "protocol key)\n",
                  m_err.str());
    }
}

// A reply that came cut, trickled past the receive limit, not at all, or too long for the
// receive area is reported as what it is, with how many bytes came: not as a wrong key.
TEST_F(KavroctlTest, AnIncompleteReplyIsReportedWithTheBytesThatCame) {
    const std::string whole = Enc("0000&ok&TOKEN42&10.1.2.3&22&/rec&rec&ftp-secret&1&30");
    // At least two cipher blocks of 32 digits are needed: one case cuts at 45, inside the second
    // block, and the trickle sends 48.
    ASSERT_GE(whole.size(), 64u);
    struct CCase {
        const char* name;
        kavro::test::TestServer::Behaviour behaviour;
        std::string said;
    };
    const CCase cases[] = {
        {"cut after 20 bytes",
         [whole](int fd) {
             // The request is read before the reply is cut, since closing a socket with unread
             // input can reach the client as a reset instead of an orderly end.
             kavro::test::TestServer::ReadRequest(fd);
             kavro::test::TestServer::WriteAll(fd, whole.substr(0, 20));
         },
         ": the reply was incomplete: 20 bytes came, not whole cipher blocks of 32 hexadecimal "
         "digits (the server or the link cut it)\n"},
        {"cut inside the second block",
         [whole](int fd) {
             kavro::test::TestServer::ReadRequest(fd);
             // 45 bytes are one whole block and 13 digits more. The first block could be
             // decrypted, but the reply must still be reported as incomplete and not shown in
             // part.
             kavro::test::TestServer::WriteAll(fd, whole.substr(0, 45));
         },
         ": the reply was incomplete: 45 bytes came, not whole cipher blocks"},
        {"trickled past the receive limit",
         [whole](int fd) {
             kavro::test::TestServer::ReadRequest(fd);
             // 4 bytes every 150 ms: 28 bytes by the limit of 1 s, never a whole block.
             for (size_t at = 0; at < 48; at += 4) {
                 // The pauses are far below the limit of 1 second, so a limit that restarted with
                 // each read would not end this reply; the limit has to cover the reply as a
                 // whole. The expected text leaves out the byte count, which depends on timing.
                 kavro::test::TestServer::WriteAll(fd, whole.substr(at, 4));
                 std::this_thread::sleep_for(std::chrono::milliseconds(150));
             }
         },
         " bytes came, still arriving when the 1-second receive limit ended (--timeout)\n"},
        {"closed without a reply", [](int fd) { kavro::test::TestServer::ReadRequest(fd); },
         ": receive: the server closed the connection without a reply; the console logs "
         "\"NetWork Recv Error code(0)\"\n"},
        {"longer than the receive area",
         [whole](int fd) {
             kavro::test::TestServer::ReadRequest(fd);
             // One block more than the receive area holds, made of valid digits in whole blocks,
             // so the length is the one fault.
             kavro::test::TestServer::WriteAll(fd, std::string(49152 + 32, 'A'));
         },
         ": receive: the reply is longer than the 49152-byte receive area and is refused whole; "
         "the console logs \"NetWork Recv Error code(90)\"\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServeRaw(c.behaviour);
        // A timeout of 1 second in place of the 3 of Server(), because the trickle, 12 pieces at
        // 150 ms, takes 1.8 seconds and must outlast it.
        EXPECT_EQ(1, Run({"--server", "127.0.0.1", "--port", std::to_string(m_server->Port()),
                          "--key-file", m_keyFile, "--timeout", "1", "login", "agent01", "svc01",
                          "kim", "010", "--password-file", m_passwordFile}));
        const std::string err = m_err.str();
        EXPECT_EQ(0u, err.find("kavroctl: 127.0.0.1:" + std::to_string(m_server->Port()) + ": "))
            << err;
        EXPECT_NE(std::string::npos, err.find(c.said)) << err;
        // None of these replies may be blamed on the key, which is the right one here.
        EXPECT_EQ(std::string::npos, err.find("wrong key")) << err;
    }
}

TEST_F(KavroctlTest, PrintedValuesEscapeLineBreaksTabsAndControlCharacters) {
    struct CCase {
        std::string value;
        std::string printed;
    };
    // A backslash in the value is doubled, so the two characters \n in a reply cannot be taken for
    // an escaped line break. The literal with \xc2\x9b is split because the digits after it would
    // otherwise be read as part of the hexadecimal escape, and the NUL case gives its length
    // because a plain C string would end at that byte.
    const CCase cases[] = {
        {"plain 홍길동", "plain 홍길동"},
        {"\nresult\t9999", "\\nresult\\t9999"},
        {"a\\nb", "a\\\\nb"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"bell\x07\r\x7f", "bell\\x07\\r\\x7F"},
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},             // the 8-bit CSI, a C1 control
        {"\xff\xc3(", "\\xFF\\xC3("},  // bytes that are not UTF-8
        {"\xe2\x82", "\\xE2\\x82"},    // a sequence cut short
        {"\xc0\xaf", "\\xC0\\xAF"},    // an overlong form
        {std::string("nul\0", 4), "nul\\x00"},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(c.printed, kavro::ctl::EscapeField(c.value)) << c.printed;
    }

    // A reply cannot forge a line of the output, nor send the terminal a control sequence.
    Serve([&](const std::string&, const std::string&) {
        // The second value of the record tries to start a line "result 9999" of its own, and the
        // third holds a terminal sequence that would set the window title.
        return Enc("0000&ok&K1^\nresult\t9999^\x1b]0;title\x07");
    });
    ASSERT_EQ(0, Run(Join(Server(), {"request", "4", "--ident", "agent01", "svc01", "kim",
                                     "--token-file", m_tokenFile})));
    const auto lines = OutLines();
    // rfind with position 0 tests for a prefix. The count must be 1, the genuine line, although
    // the forged text is still there in escaped form.
    EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("result", 0) == 0; }));
    EXPECT_NE(std::string::npos,
              m_out.str().find("\nrow\tK1\t\\nresult\\t9999\t\\x1B]0;title\\x07\n"))
        << m_out.str();
    // The raw escape byte must be absent from the whole output, not just from the row checked
    // above.
    EXPECT_EQ(std::string::npos, m_out.str().find('\x1b'));
}

TEST_F(KavroctlTest, VerboseShowsTheTraceWithoutNoiseOfTheMissingLogFolder) {
    Serve([&](const std::string&, const std::string&) { return Enc("0000&ok"); });
    const Args request{"--verbose", "request",      "1",        "--ident", "agent01", "svc01",
                       "kim",       "--token-file", m_tokenFile};
    ASSERT_EQ(0, Run(Join(Server(), request))) << m_err.str();
    // The trace goes to stderr, which leaves stdout to the lines that a script reads.
    EXPECT_NE(std::string::npos, m_err.str().find("[debug] CSocketProcess::SendAndRecv"))
        << m_err.str();
    EXPECT_EQ(std::string::npos, m_err.str().find("is null")) << m_err.str();

    // With a log folder the application log lines land there.
    const std::string logs = (m_logDir / "logs").string();
    // The folder is made before the run, so the test does not depend on kavroctl creating it.
    std::filesystem::create_directories(logs);
    ASSERT_EQ(0, Run(Join(Join(Server(), {"--log-dir", logs}), request))) << m_err.str();
    bool found = false;
    // The files in the folder are searched for the text, so the test does not depend on the name
    // of the log file.
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        found = found || text.str().find("CRequestProcess::Query") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

// --config names the server and the secrets file, whose protocol_key keys the cipher; the
// recording server's secrets are accepted beside it.
TEST_F(KavroctlTest, TheConfigurationAndSecretsFilesStandInForTheOptions) {
    Serve([&](const std::string&, const std::string&) { return Enc("0000&ok"); });
    // The recording server's entries are there to show that they do not count as unknown keys; the
    // request below needs the protocol key alone.
    const std::string secrets = WriteFile("secrets.conf",
                                          "protocol_key = " + kavro::test::kTestKey +
                                              "\n"
                                              "sftp_user = rec\n"
                                              "sftp_password = pw\n"
                                              "sftp_host_fingerprint = SHA256:abc\n"
                                              "sftp_private_key = ~/.ssh/id_ed25519\n",
                                          0600);
    // The secrets file is given by its bare name and lies in the same folder as this file. Mode
    // 0644 is accepted here, as this file holds no secret itself; the secrets file needs 0600.
    const std::string config = WriteFile("tool.conf",
                                         "server_address = 127.0.0.1\n"
                                         "server_port = " +
                                             std::to_string(m_server->Port()) +
                                             "\n"
                                             "data_dir = data\n"
                                             "secrets_file = secrets.conf\n",
                                         0644);
    // Neither a server nor a key is given, so both have to come from the files under test.
    const Args request{"request", "1",   "--ident",      "agent01",
                       "svc01",   "kim", "--token-file", m_tokenFile};
    ASSERT_EQ(0, Run(Join({"--config", config}, request))) << m_err.str();
    EXPECT_EQ("result\t0000", OutLines().at(1));

    // Without --config, $KAVRO_HOME/secrets.conf is the secrets file when it exists.
    std::filesystem::create_directories(m_env.strKavroHome);
    // copy_file carries the permissions over with the contents, so the copy keeps the mode 0600
    // that a secrets file must have.
    std::filesystem::copy_file(secrets, m_env.strKavroHome + "/secrets.conf");
    ASSERT_EQ(0, Run(Join({"--server", "127.0.0.1", "--port", std::to_string(m_server->Port())},
                          request)))
        << m_err.str();
    // Removed so that the failing cases below cannot find a key in the default place.
    std::filesystem::remove(m_env.strKavroHome + "/secrets.conf");

    struct CCase {
        std::string file;
        std::string message;
    };
    // The key is misspelt on purpose: an unknown name must be reported with the file, not ignored.
    const std::string badKey = WriteFile("bad.conf", "server_adress = 127.0.0.1\n", 0644);
    const std::string misplaced = WriteFile("misplaced.conf", "protocol_key = x\n", 0644);
    const std::string badAddress = WriteFile("address.conf", "server_address = host\n", 0644);
    const std::string openSecrets =
        WriteFile("open-secrets.conf", "protocol_key = " + kavro::test::kTestKey + "\n", 0644);
    // The pairs split the fault from the file named on the command line: the configuration is
    // correct, and the secrets file it points to is too open, has an unknown key or is missing.
    const std::string pointsOpen =
        WriteFile("points-open.conf", "secrets_file = open-secrets.conf\n", 0644);
    const std::string oddSecrets = WriteFile("odd-secrets.conf", "colour = red\n", 0600);
    const std::string pointsOdd =
        WriteFile("points-odd.conf", "secrets_file = odd-secrets.conf\n", 0644);
    const std::string pointsMissing =
        WriteFile("points-missing.conf", "secrets_file = no-such-secrets.conf\n", 0644);
    const CCase cases[] = {
        {badKey, badKey + ": unknown key 'server_adress'"},
        {misplaced, "it belongs in the secrets file"},
        {badAddress, "server_address must be a dotted IPv4 address, got 'host'"},
        {pointsOpen, "permissions 0644"},
        {pointsOdd, oddSecrets + ": unknown key 'colour' in the secrets file"},
        {(m_logDir / "missing.conf").string(), "missing.conf"},
        {pointsMissing, "kavroctl: secrets_file of " + pointsMissing + ": "},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Faults in these files count as bad usage, status 2, and are found although the request
        // itself is correct.
        EXPECT_EQ(2, Run(Join({"--config", c.file}, request)));
        EXPECT_NE(std::string::npos, m_err.str().find(c.message)) << m_err.str();
        // The open secrets file holds the real key, so a message that quoted its contents would
        // show here.
        EXPECT_EQ(std::string::npos, m_err.str().find(kavro::test::kTestKey));
    }
    // A missing secrets file is blamed on whatever named it.
    EXPECT_EQ(2, Run(Join({"--config", pointsMissing}, request)));
    EXPECT_NE(std::string::npos, m_err.str().find("no-such-secrets.conf")) << m_err.str();
    const std::string missing = (m_logDir / "absent-secrets.conf").string();
    // The configuration names a good secrets file, yet the run fails: the option takes precedence,
    // and there is no falling back to the file in the configuration.
    EXPECT_EQ(2, Run(Join({"--secrets-file", missing, "--config", config}, request)));
    EXPECT_EQ(0u, m_err.str().find("kavroctl: --secrets-file: ")) << m_err.str();
    EXPECT_NE(std::string::npos, m_err.str().find(missing)) << m_err.str();
}

}  // namespace
