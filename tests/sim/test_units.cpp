// Pieces of the simulator that need no network: data file, password hashes, fault specs,
// journal lines, call IDs.
#include <gtest/gtest.h>

#include <set>

#include "tests/sim/test_data.h"
#include "tools/kavro-sim/faults.h"
#include "tools/kavro-sim/journal.h"
#include "tools/kavro-sim/password_hash.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/sim_state.h"

namespace kavro::sim {
namespace {

// Checks parts of the simulator by calling them directly, without sockets. Data text goes through
// ParseDataText into a SimData, which is moved into a SimState; its Handle answers a request given
// as a code and a vector of fields, and the token from a 1001 login has to be passed on in later
// requests. Password hashes, fault specs and journal lines are tested on their own, with good and
// malformed input. kAgentsHead is a one-agent section put before texts whose error lies further
// down.
const std::string kAgentsHead = "[agents]\na | s | n | sha256$00$" + std::string(64, '0') + "\n";

// The parser reports an error as "name:line: cause". The expected text is searched for within the
// message, so a case may give just its beginning.
TEST(DataFile, ErrorsNameFileLineAndCause) {
    struct Case {
        std::string text;
        const char* error;
    };
    const std::string hash = "sha256$00$" + std::string(64, '0');
    const Case cases[] = {
        {"x = 1\n", "f.txt:1: data before the first [section] header"},
        {"[nope]\n", "f.txt:1: unknown section [nope]"},
        {"[server\n", "f.txt:1: a section header must end with ']'"},
        {"[server]\ncolour = red\n", "f.txt:2: unknown server setting 'colour'"},
        {"[server]\nuse_record = 2\n", "f.txt:2: use_record must be 0 or 1"},
        {"[server]\nno_answer_time\n", "f.txt:2: expected 'key = value'"},
        {"[agents]\na | s | n\n", "f.txt:2: expected 4 '|'-separated columns, found 3"},
        {"[agents]\na b | s | n | " + hash + "\n", "f.txt:2: user ID and service ID"},
        {"[agents]\na | s | n | md5$x\n", "f.txt:2: password hash must begin with \"sha256$\""},
        {"[agents]\na | s | n | sha256$00$abc\n", "f.txt:2: password digest"},
        {"[agents]\nab | c | n | " + hash + "\na | bc | n | " + hash + "\n",
         "f.txt:3: agent a bc n is listed twice or cannot be told apart"},
        {kAgentsHead + "[customers]\nK1 | T | 0101 | a&b | | |\n", "f.txt:4: a value contains '&'"},
        {kAgentsHead + "[customers]\nK1 | T | 0101 | a^b | | |\n", "f.txt:4: a value contains '^'"},
        {kAgentsHead + "[customers]\nK1 | T | 01x1 | a | | |\n", "f.txt:4: telephone number"},
        {kAgentsHead + "[customers]\nK1 | T | 0101 | a | | |\nK1 | T | 0102 | b | | |\n",
         "f.txt:5: customer key K1 is listed twice"},
        {kAgentsHead + "[history]\nK9 | 20251201100000 | n | 1 | 0000 | m\n",
         "f.txt:4: history for unknown customer key K9"},
        {kAgentsHead + "[customers]\nK1 | T | 0101 | a | | |\n[history]\n"
                       "K1 | 20251301100000 | n | 1 | | m\n",
         "f.txt:6: call time must be a date-time"},
        {kAgentsHead + "[call_results]\n1 | ok\n[customers]\nK1 | T | 0101 | a | | |\n"
                       "[history]\nK1 | 20251201100000 | n | 1 | 0006 | m\n",
         "f.txt:8: consult code 0006 (call reservation) needs a reservation date-time"},
        {kAgentsHead + "[customers]\nK1 | T | 0101 | a | | |\n[history]\n"
                       "K1 | 20251201100000 | n | 1 | | m\n",
         "f.txt:6: call result 1 is not listed in [call_results]"},
        {kAgentsHead + "[statistics]\ncalls = many\n", "f.txt:4: a statistic's base value"},
        {kAgentsHead + "[statistics]\nsmiles = 1\n", "f.txt:4: unknown statistic 'smiles'"},
        {kAgentsHead + "[consult_codes]\n0000 | a.b\n", "f.txt:4: a caption must be non-empty"},
        {kAgentsHead + "[info]\nX | 0101 | a\n", "f.txt:4: expected 13 '|'-separated columns"},
        {"[server]\n", "the [agents] section lists no agent"},
        {"[agents]\na | s | n | " + hash + "\xff\n", "f.txt:2: a value is not valid UTF-8"},
    };
    // SimData and the error string are new for each case, so nothing left by one refused text can
    // reach the next. EXPECT lets the remaining cases run after a failure.
    for (const Case& c : cases) {
        SimData data;
        std::string error;
        EXPECT_FALSE(ParseDataText(c.text, "f.txt", &data, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error;
    }
}

TEST(DataFile, TestDataParsesIntoSortedCustomersWithHistory) {
    SimData data;
    std::string error;
    ASSERT_TRUE(ParseDataText(simtest::MakeTestData(), "test", &data, &error)) << error;
    EXPECT_EQ(data.agents.size(), 3u);
    ASSERT_EQ(data.customers.size(), 50u);
    EXPECT_EQ(data.customers.front().key, "A001");
    // History is kept oldest first, so back() is the latest call. The default seed test below
    // relies on the same order to collect last states.
    EXPECT_EQ(data.customers.front().history.size(), 2u);
    EXPECT_EQ(data.customers.front().history.back().consultCode, "0000");  // time order
    EXPECT_EQ(data.customers.back().fields[3], "");
    EXPECT_EQ(data.server.noAnswerTime, "55");
    EXPECT_EQ(data.infoRows.size(), 1u);
}

TEST(DataFile, DefaultSeedIsRealistic) {
    SimData data;
    std::string error;
    ASSERT_TRUE(LoadDataFile(KAVRO_SIM_SEED, &data, &error)) << error;
    std::set<std::string> titles;
    size_t withHistory = 0;
    std::set<std::string> lastStates;
    for (const Customer& c : data.customers) {
        titles.insert(c.title);
        if (!c.history.empty()) {
            ++withHistory;
            // Result code and consult code of the latest call, joined as in "1/0006". back() needs
            // a non-empty history, hence the check above.
            lastStates.insert(c.history.back().resultCode + "/" + c.history.back().consultCode);
        }
    }
    // Lower bounds, so the seed may grow without a change here. The states and codes looked up
    // below must be present exactly as written.
    EXPECT_GE(data.customers.size(), 300u);
    EXPECT_GE(titles.size(), 4u);
    EXPECT_GT(withHistory, 60u);
    for (const char* state : {"1/0000", "1/0001", "1/0002", "1/0006", "3/9001", "2/9002"}) {
        EXPECT_EQ(lastStates.count(state), 1u) << state;
    }
    std::set<std::string> consult;
    for (const CodeCaption& c : data.consultCodes) {
        consult.insert(c.code);
    }
    for (const char* code : {"0000", "0001", "0006", "9002"}) {
        EXPECT_EQ(consult.count(code), 1u) << code;
    }
    bool has99 = false;
    for (const AgentRecord& a : data.agents) {
        has99 = has99 || a.userId.rfind("99", 0) == 0;
    }
    EXPECT_TRUE(has99);
    // The passwords documented in the README match the seed's hashes.
    EXPECT_TRUE(VerifyPassword("demo0101", data.agents[0].passwordHash));
    EXPECT_TRUE(VerifyPassword("demo9999", data.agents[3].passwordHash));
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
    std::string hash;
    ASSERT_TRUE(HashPassword("geheim", &hash));
    std::string reason;
    EXPECT_TRUE(IsValidPasswordHash(hash, &reason)) << reason;
    EXPECT_TRUE(VerifyPassword("geheim", hash));
    EXPECT_FALSE(VerifyPassword("Geheim", hash));
    EXPECT_FALSE(VerifyPassword("", hash));
    // SHA-256 of "ab" + "c" = SHA-256("abc"), the FIPS 180-2 example.
    EXPECT_EQ(HashPasswordWithSalt("c", "ab"),
              "sha256$ab$ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A malformed hash must give false like a wrong password does. The last entry carries the
    // correct digest for "c" with salt "ab", so its scheme name alone has to cause the refusal.
    for (const char* bad :
         {"", "sha256$", "sha256$$" /* no salt */, "sha256$zz$00",
          "sha1$ab$ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}) {
        EXPECT_FALSE(VerifyPassword("c", bad)) << bad;
    }
}

TEST(Faults, SpecsAreParsedOrRefused) {
    struct Case {
        const char* spec;
        bool ok;
        const char* described;
    };
    // A spec is code:mode or code:mode:value. Split may go without a value, result may not, and
    // silent accepts none. Some values are refused for their range or form: split 9 is taken but
    // split 1 is not, and neither are delay -5 and result 99x9. Code 1018 is refused although its
    // mode is valid.
    const Case cases[] = {
        {"1003:result:9900", true, "result 9900"},
        {"1005:delay:2000", true, "delay 2000"},
        {"*:silent", true, "silent"},
        {"1001:keepopen", true, "keepopen"},
        {"1017:split", true, "split"},
        {"1017:split:9", true, "split 9"},
        {"1017:partial:40", true, "partial 40"},
        {"1017:badhex", true, "badhex"},
        {"1017:wrongkey", true, "wrongkey"},
        {"1017:close", true, "close"},
        {"1018:silent", false, ""},
        {"1003", false, ""},
        {"1003:result", false, ""},
        {"1003:result:99x9", false, ""},
        {"1003:delay:-5", false, ""},
        {"1003:split:1", false, ""},
        {"1003:silent:1", false, ""},
        {"1003:a:b:c", false, ""},
    };
    for (const Case& c : cases) {
        std::string code;
        Fault fault;
        std::string error;
        EXPECT_EQ(ParseFaultSpec(c.spec, &code, &fault, &error), c.ok) << c.spec;
        if (c.ok) {
            EXPECT_EQ(DescribeFault(fault), c.described);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    FaultTable table;
    Fault silent;
    std::string error;
    // ParseFaultWords takes the code, mode and value already separated; an empty value stands for
    // none.
    ASSERT_TRUE(ParseFaultWords("*", "silent", "", &silent, &error)) << error;
    table.Set("*", silent);
    // A fault set for "*" is found under a specific code too. Once it is cleared, the lookup for
    // 1003 gives an empty optional.
    EXPECT_EQ(table.Find("1003")->mode, FaultMode::kSilent);
    EXPECT_TRUE(table.Clear("*"));
    EXPECT_FALSE(table.Find("1003").has_value());
}

TEST(Journal, LinesAreJsonWithSecretsMasked) {
    JournalEntry login;
    login.time = "t";
    login.peer = "p";
    login.code = "1001";
    // The password is field 5 of a 1001 request; the token and the SFTP password are fields 2 and
    // 7 of its reply. The quote inside the password does not weaken the check below, which
    // searches for the part before it.
    login.request = std::vector<std::string>{"0000", "u", "s", "김", "010", "pass\"word", "", ""};
    login.result = "0000";
    login.reply = std::vector<std::string>{"0000", "ok", "TOKEN123", "h", "22",
                                           "/d",   "id", "sftp-pw",  "1", "40"};
    const std::string line = JournalLine(login);
    EXPECT_EQ(line.find("pass"), std::string::npos);
    EXPECT_EQ(line.find("TOKEN123"), std::string::npos);
    EXPECT_EQ(line.find("sftp-pw"), std::string::npos);
    EXPECT_NE(line.find("\"request\":[\"0000\",\"u\",\"s\",\"김\",\"010\",\"***\",\"\",\"\"]"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"fault\":null"), std::string::npos);

    JournalEntry odd;
    odd.code = "1014";
    odd.request = std::vector<std::string>{"0000", "id", "TOK", "a\"b\\c\nd\x01\xff"};
    odd.note = "n";
    const std::string oddLine = JournalLine(odd);
    EXPECT_NE(oddLine.find("\"a\\\"b\\\\c\\nd\\u0001\\ufffd\""), std::string::npos) << oddLine;
    EXPECT_EQ(oddLine.find("TOK"), std::string::npos);
    EXPECT_NE(oddLine.find("\"reply\":null"), std::string::npos);
}

// The control port's "journal [N]" shows the newest lines kept, oldest first, past the point
// where the oldest are dropped, and "journal clear" starts afresh.
TEST(Journal, KeepsTheNewestLinesInOrderAcrossTheDropPoint) {
    Journal journal;
    auto record = [&](int i) {
        JournalEntry entry;
        entry.code = "1017";
        entry.note = std::to_string(i);
        journal.Record(entry);
    };
    auto noteOf = [](const std::string& line) {
        const size_t at = line.find("\"note\":\"");
        // The search text is 8 characters long, and the 2 after the note are the closing quote and
        // brace. For "7" the tail from the match is 11 characters, which leaves 11 - 10 = 1. This
        // works only while note is the last member of the line.
        return at == std::string::npos ? std::string("?")
                                       : line.substr(at + 8, line.size() - at - 10);
    };
    for (int i = 1; i <= 3; ++i) {
        record(i);
    }
    // Recent(0) asks for all lines kept, not for none.
    std::vector<std::string> lines = journal.Recent(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(noteOf(lines[0]), "1");
    EXPECT_EQ(noteOf(lines[2]), "3");
    // 250 more than the journal keeps, so notes 1 to 250 are dropped and the oldest one left is
    // total - kKeep + 1 = 251.
    const int total = static_cast<int>(Journal::kKeep) + 250;
    for (int i = 4; i <= total; ++i) {
        record(i);
    }
    lines = journal.Recent(0);
    ASSERT_EQ(lines.size(), Journal::kKeep);
    for (size_t k = 0; k < lines.size(); ++k) {
        ASSERT_EQ(noteOf(lines[k]), std::to_string(total - static_cast<int>(Journal::kKeep) + 1 +
                                                   static_cast<int>(k)))
            << "line " << k;
    }
    lines = journal.Recent(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(noteOf(lines[0]), std::to_string(total - 1));
    EXPECT_EQ(noteOf(lines[1]), std::to_string(total));
    // Asking for more lines than are kept returns those there are.
    EXPECT_EQ(journal.Recent(5000).size(), Journal::kKeep);
    journal.ClearRecent();
    EXPECT_TRUE(journal.Recent(0).empty());
    record(7);
    lines = journal.Recent(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(noteOf(lines[0]), "7");
}

TEST(SimStateUnit, CallIdsStayUniqueWithinOneSecond) {
    SimData data;
    std::string error;
    ASSERT_TRUE(ParseDataText(simtest::MakeTestData(), "test", &data, &error)) << error;
    SimState state(std::move(data), "");
    const Reply login =
        state.Handle("1001", {"0000", "agent01", "svc01", "김상담", "010", "pw-agent01", "", ""});
    ASSERT_EQ(login.Result(), "0000");
    const std::string token = login.fields[2];
    std::set<std::string> ids;
    // The calls follow each other without a pause, so an ID made from the time in seconds alone
    // would repeat. The set drops duplicates: 500 entries at the end mean that no ID came twice.
    for (int i = 0; i < 500; ++i) {
        const Reply r =
            state.Handle("1013", {"0000", "agent01svc01김상담", token, "", "8", "0101", "1", ""});
        ASSERT_EQ(r.Result(), "0000");
        ASSERT_EQ(r.fields[2].size(), 20u);
        ids.insert(r.fields[2]);
    }
    EXPECT_EQ(ids.size(), 500u);
}

TEST(SimStateUnit, ShortOrForeignPiecesAreRefusedNotRead) {
    SimData data;
    std::string error;
    ASSERT_TRUE(ParseDataText(simtest::MakeTestData(), "test", &data, &error)) << error;
    SimState state(std::move(data), "");
    // Handle must check the number of fields before it reads them: the first request has none, and
    // the second ends long before the password at index 5. A first field other than "0000" gets
    // the same 9901, while an unknown request code gets 9900.
    EXPECT_EQ(state.Handle("1001", {}).Result(), "9901");
    EXPECT_EQ(state.Handle("1001", {"0000", "agent01"}).Result(), "9901");
    EXPECT_EQ(state.Handle("1014", {"0000", "agent01svc01김상담", "T"}).Result(), "9901");
    EXPECT_EQ(state.Handle("1003", {"1234", "agent01svc01김상담", "T", ""}).Result(), "9901");
    EXPECT_EQ(state.Handle("1099", {"0000"}).Result(), "9900");
}

TEST(SimStateUnit, ListRepliesFitTheConsolesReplyArea) {
    std::string text = simtest::MakeTestData();
    // 20 customers with long fields: a page of them would not fit into 4080 bytes.
    text += "\n[customers]\n";
    // The names alone come to 20 * 250 = 5000 bytes, more than the 4080 a reply may hold. The
    // section header appended above opens [customers] a second time, which the parser accepts.
    for (int i = 0; i < 20; ++i) {
        text += "L" + std::to_string(100 + i) + " | 긴제목 | 0103000" + std::to_string(1000 + i) +
                " | " + std::string(250, 'x') + " | | |\n";
    }
    SimData data;
    std::string error;
    ASSERT_TRUE(ParseDataText(text, "test", &data, &error)) << error;
    SimState state(std::move(data), "");
    const Reply login =
        state.Handle("1001", {"0000", "agent01", "svc01", "김상담", "010", "pw-agent01", "", ""});
    const Reply page = state.Handle(
        "1005", {"0000", "agent01svc01김상담", login.fields[2], "1", "긴제목", "", ""});
    ASSERT_EQ(page.Result(), "0000");
    size_t size = 0;
    for (const std::string& f : page.fields) {
        // One byte is added per field for its separator. The last field has none after it, hence
        // size - 1 below.
        size += f.size() + 1;
    }
    EXPECT_LE(size - 1, SimState::kMaxReplyPlain);
    // The first two fields come before the rows and are not counted. Fewer than 20 rows, together
    // with the note, show that the page was shortened rather than refused.
    EXPECT_LT(page.fields.size() - 2, 20u);
    EXPECT_NE(page.note.find("cut to fit"), std::string::npos);
}

}  // namespace
}  // namespace kavro::sim
