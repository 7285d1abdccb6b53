// kavroctl against the simulator: a login and a paged list, as IT staff would run them.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

// Runs kavroctl against the fixture's simulator and checks its exit status and tab-separated
// output. Base builds the arguments that reach the server, LoginToken adds a login and reads the
// token back, and the tests then send requests for the same agent with a token on standard input.
// LinesStarting returns what follows a prefix at the very start of a line; comparing its result
// with a one-element vector therefore also proves that there is exactly one such line.
std::vector<std::string> LinesStarting(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line.substr(prefix.size()));
        }
    }
    return lines;
}

class KavroctlTest : public SimTest {
  protected:
    std::vector<std::string> Base() {
        return {KAVROCTL_BIN,
                "--server",
                "127.0.0.1",
                "--port",
                std::to_string(sim.Port()),
                "--key-file",
                sim.Dir() + "/protocol.key"};
    }
    std::string LoginToken() {
        const std::string passwordFile =
            TempWrite("agent01.pw", std::string(kAgent01.password) + "\n");
        std::vector<std::string> args = Base();
        // The token is masked in the output unless asked for.
        args.insert(args.end(), {"--show-token", "login", kAgent01.user, kAgent01.service,
                                 kAgent01.name, "01012345678", "--password-file", passwordFile});
        const RunResult r = RunProgram(args, "");
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // failure the token may be empty, so a caller that needs it must check it.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(LinesStarting(r.out, "result\t"), std::vector<std::string>{"0000"});
        EXPECT_EQ(r.out.find(kAgent01.password), std::string::npos);
        const std::vector<std::string> token = LinesStarting(r.out, "field\t2\t");
        return token.empty() ? "" : token[0];
    }
    std::string TempWrite(const std::string& name, const std::string& content) {
        return m_files.Write(name, content);
    }
    TempDir m_files;
};

TEST_F(KavroctlTest, LoginThenPagedPreviewList) {
    const std::string token = LoginToken();
    ASSERT_EQ(token.size(), 32u);
    std::vector<std::string> args = Base();
    // --p takes an index and a value, here in the order 2, 3, 1. Value 1 is the key to continue
    // after: A020 gives the 20 rows A021 to A040.
    args.insert(args.end(),
                {"request", "3", "--ident", kAgent01.user, kAgent01.service, kAgent01.name,
                 "--token-file", "-", "--p", "2", "A반", "--p", "3", "1", "--p", "1", "A020"});
    const RunResult r = RunProgram(args, token + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LinesStarting(r.out, "result\t"), std::vector<std::string>{"0000"});
    const std::vector<std::string> rows = LinesStarting(r.out, "row\t");
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front(), "A021\t01010000021\t고객21\t서울\t30대\t일반");
    EXPECT_EQ(rows.back().substr(0, 4), "A040");
}

TEST_F(KavroctlTest, WrongTokenIsRefused) {
    // Logged in for the effect on the simulator: the refusal below is then due to the token, not
    // to a missing login.
    LoginToken();
    std::vector<std::string> args = Base();
    args.insert(args.end(), {"request", "15", "--ident", kAgent01.user, kAgent01.service,
                             kAgent01.name, "--token-file", "-"});
    const RunResult r = RunProgram(args, "WRONG\n");
    // A refusal is still a completed exchange: the status stays 0 and the code is in the result
    // line.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(LinesStarting(r.out, "result\t"), std::vector<std::string>{"9923"});
}

}  // namespace
}  // namespace kavro::simtest
