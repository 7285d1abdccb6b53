// Reading scenario scripts: what each command line becomes, and that a line that cannot be
// understood refuses the whole script with its line number.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "desktop/scenario/scenario_script.h"

namespace kavro::desk::test {
namespace {

// Appends the newline itself, so the caller passes one bare command and its step carries line
// number 1. EXPECT_TRUE and ADD_FAILURE are used because gtest's ASSERT macros return without a
// value and do not compile in a function that returns a step.
CScenarioStep ParseOne(const std::string& line) {
    CScenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(line + "\n", "t.scn", &scenario, &error)) << line << ": " << error;
    // The count is checked before vtSteps[0] is read. After a refused line the vector is empty and
    // indexing it would be undefined, so a default step is returned and the caller's comparisons
    // fail normally.
    if (scenario.vtSteps.size() != 1) {
        ADD_FAILURE() << line << " gave " << scenario.vtSteps.size() << " steps";
        return {};
    }
    return scenario.vtSteps[0];
}

// Builds the expected part for "#tag". Positions in brackets count from 1, so index 0 stands for a
// selector written without one: Tag(100) matches "#100" and Tag(4100, 3) matches "#4100[3]".
CSelectorPart Tag(int tag, int index = 0) {
    CSelectorPart p;
    p.bTag = true;
    p.nTag = tag;
    p.nIndex = index;
    return p;
}

// The counterpart of Tag for a part given by name; bTag and nTag keep their defaults.
CSelectorPart Name(const std::string& name, int index = 0) {
    CSelectorPart p;
    p.strName = name;
    p.nIndex = index;
    return p;
}

// Each table row goes through ParseOne and is compared field by field. Commands whose result lies
// in other fields (quit's status, scroll's distances) are checked after the loop.
TEST(ScenarioScript, EachCommandReadsItsArguments) {
    struct CCase {
        const char* line;
        EStepKind kind;
        std::vector<CSelectorPart> parts;
        std::string text;
        // In milliseconds whichever unit the line uses: "1.5s" gives 1500 and "250ms" gives 250.
        // Commands that take no time expect 0, while a wait written without one expects
        // kDefaultWaitMs.
        int timeoutMs;
    };
    const CCase cases[] = {
        {"tap #100", EStepKind::kTap, {Tag(100)}, "", 0},
        {"tap Login/#100", EStepKind::kTap, {Name("Login"), Tag(100)}, "", 0},
        {"tap ListData/#4100[3]", EStepKind::kTap, {Name("ListData"), Tag(4100, 3)}, "", 0},
        {"tap-text \"카드 혜택 안내\"", EStepKind::kTapText, {}, "카드 혜택 안내", 0},
        {"type #53 \"demo 0101\"", EStepKind::kType, {Tag(53)}, "demo 0101", 0},
        {"type #1050 \"\"", EStepKind::kType, {Tag(1050)}, "", 0},
        {"type #52 김상담", EStepKind::kType, {Tag(52)}, "김상담", 0},
        {"type-secret #53 pw.txt", EStepKind::kTypeSecret, {Tag(53)}, "pw.txt", 0},
        {"wait screen Lobby", EStepKind::kWaitScreen, {}, "Lobby", kDefaultWaitMs},
        {"wait visible #7100 2s", EStepKind::kWaitVisible, {Tag(7100)}, "", 2000},
        {"wait hidden MessageBox 250ms", EStepKind::kWaitHidden, {Name("MessageBox")}, "", 250},
        {"wait text \"a\\nb \\\"c\\\" \\\\\" 1.5s",
         EStepKind::kWaitText,
         {},
         "a\nb \"c\" \\",
         1500},
        {"wait reply registered=on 10s", EStepKind::kWaitReply, {}, "registered=on", 10000},
        {"expect label MessageBox/#1 \"x y\"",
         EStepKind::kExpectLabel,
         {Name("MessageBox"), Tag(1)},
         "x y",
         0},
        {"expect no-text 오류", EStepKind::kExpectNoText, {}, "오류", 0},
        {"expect screen Login", EStepKind::kExpectScreen, {}, "Login", 0},
        {"sleep 250ms", EStepKind::kSleep, {}, "", 250},
        // host and echo keep the rest of the line as written, quotes and blanks included.
        {"host contact 0101  홍 \"길동\"", EStepKind::kHost, {}, "contact 0101  홍 \"길동\"", 0},
        {"echo == step \"one\" ==", EStepKind::kEcho, {}, "== step \"one\" ==", 0},
        {"screenshot out/a.png", EStepKind::kScreenshot, {}, "out/a.png", 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.line);
        const CScenarioStep step = ParseOne(c.line);
        EXPECT_EQ(step.eKind, c.kind);
        EXPECT_EQ(step.selector.vtParts, c.parts);
        EXPECT_EQ(step.strText, c.text);
        EXPECT_EQ(step.nTimeoutMs, c.timeoutMs);
        EXPECT_EQ(step.nLine, 1);
        // The step keeps its source line as written, without the newline ParseOne added.
        EXPECT_EQ(step.strLine, c.line);
    }
    EXPECT_EQ(ParseOne("quit").nStatus, 0);
    EXPECT_EQ(ParseOne("quit 7").nStatus, 7);
    EXPECT_EQ(ParseOne("logout").eKind, EStepKind::kLogout);

    // scroll SELECTOR DX DY: the finger's travel, right and up, in the screen's points.
    const CScenarioStep scroll = ParseOne("scroll ListData/#4100[2] 0 -300.5");
    EXPECT_EQ(scroll.eKind, EStepKind::kScroll);
    EXPECT_EQ(scroll.selector.vtParts,
              (std::vector<CSelectorPart>{Name("ListData"), Tag(4100, 2)}));
    // Exact comparison is sound here because 0, -300.5 and 120 all have exact binary float values.
    EXPECT_EQ(scroll.fDx, 0.0f);
    EXPECT_EQ(scroll.fDy, -300.5f);
    // A leading plus sign is accepted, and 5000 is still inside the range; the refusal table below
    // has 5001 just outside it.
    EXPECT_EQ(ParseOne("scroll PreviewData +120 5000").fDx, 120.0f);
}

TEST(ScenarioScript, CommentsAndBlankLinesKeepTheLineNumbers) {
    CScenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario("# first\n\n   \t\nbackground\r\n  # indented comment\nforeground",
                              "t.scn", &scenario, &error))
        << error;
    ASSERT_EQ(scenario.vtSteps.size(), 2u);
    EXPECT_EQ(scenario.vtSteps[0].eKind, EStepKind::kBackground);
    EXPECT_EQ(scenario.vtSteps[0].nLine, 4);
    EXPECT_EQ(scenario.vtSteps[1].eKind, EStepKind::kForeground);
    EXPECT_EQ(scenario.vtSteps[1].nLine, 6);
}

// A working day's script has tens of thousands of steps. They take one array sized for the
// script: an array grown step by step is moved to ever larger blocks, and the freed block of
// megabytes raises glibc's trim threshold, so that every malloc arena keeps that much freed
// memory for the whole run the script drives.
TEST(ScenarioScript, ALongScriptsStepsTakeOneArraySizedForTheScript) {
    std::string text;
    const size_t lines = 40000;  // 36000 steps: a grown array doubles past 65536
    // Every tenth line is a comment: 4000 of the 40000, which leaves 36000 steps.
    for (size_t i = 0; i < lines; ++i) {
        text += i % 10 == 0 ? "# a comment\n" : "echo a step\n";
    }
    CScenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, "day.scn", &scenario, &error)) << error;
    // Stops the test on a wrong count, since a script that lost steps could meet the capacity
    // limit below for the wrong reason.
    ASSERT_EQ(scenario.vtSteps.size(), lines - lines / 10);
    // The bound allows room for one step per line, comments included, plus one. Growth by doubling
    // would go from 32768 to 65536 and exceed 40001.
    EXPECT_LE(scenario.vtSteps.capacity(), lines + 1)
        << "the steps were moved to a larger array than the script needs";
}

TEST(ScenarioScript, ALineThatCannotBeReadRefusesTheScriptWithItsNumber) {
    struct CCase {
        const char* line;
        const char* reason;  // part of the message
    };
    // Several rows sit just past a limit: 601s for a wait, 61s for a sleep, 126 for a status, 5001
    // for a distance. Others pin the number format: "1e3" and "-.5" are refused although the C
    // library's strtod would read them, and a duration needs its unit and a digit after the point.
    const CCase cases[] = {
        {"tapp #100", "unknown command 'tapp'"},
        {"tap", "needs more arguments"},
        {"tap #10x", "a tag is # and a number"},
        {"tap #100[0]", "the position in [ ] must be a number from 1"},
        {"tap Login//#100", "names no widget"},
        {"tap #1 #2", "unexpected argument '#2'"},
        {"tap \"#1\"x", "a closing quote must be followed by a blank"},
        {"tap a\"b\"", "a quote inside a word"},
        {"type #50", "needs more arguments"},
        {"wait text \"never closed", "a quoted text is not closed"},
        {"wait text \"tab\\t\"", "unknown escape \\t"},
        {"wait text \"\"", "needs a text that is not empty"},
        {"wait screen Login 10", "not a duration"},
        {"wait screen Lo/gin", "not a screen name"},
        {"wait visible #1 601s", "longer than the limit of 600 s"},
        {"wait", "needs what to wait for"},
        {"expect colour #1 red", "unknown command 'expect colour'"},
        {"sleep 61s", "longer than the limit of 60 s"},
        {"sleep 1.s", "not a duration"},
        {"host", "needs more arguments"},
        {"host fly away", "'fly' is not a host command"},
        {"host shutdown", "'shutdown' is not a host command"},
        {"quit 126", "exit status from 0 to 125"},
        {"\"tap\" #1", "a line starts with a command"},
        {"scroll ListData 0", "needs more arguments"},
        {"scroll ListData 0 -300 9", "unexpected argument '9'"},
        {"scroll ListData up 300", "DX 'up' is not a distance in points from -5000 to 5000"},
        {"scroll ListData 0 5001", "DY '5001' is not a distance"},
        {"scroll ListData 0 1e3", "DY '1e3' is not a distance"},
        {"scroll ListData 0 -.5", "DY '-.5' is not a distance"},
        {"scroll ListData 0 0", "the finger would not move"},
        {"logout now", "unexpected argument 'now'"},
        {"end", "'end' without on-failure"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.line);
        CScenario scenario;
        std::string error;
        const std::string text = "# header\nwait screen Login\n\n" + std::string(c.line) + "\n";
        EXPECT_FALSE(ParseScenario(text, "bad.scn", &scenario, &error));
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the source and line number.
        EXPECT_EQ(error.rfind("bad.scn:4: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Nothing of a refused script is kept to run.
        EXPECT_TRUE(scenario.vtSteps.empty());
    }
}

// The on-failure block: its steps are kept apart from the script's, one block per script,
// closed by "end", without quit.
TEST(ScenarioScript, TheOnFailureBlockHoldsTheStepsForAFailedRun) {
    CScenario scenario;
    std::string error;
    ASSERT_TRUE(
        ParseScenario("on-failure\n"
                      "  # the session is ended whatever the screen shows\n"
                      "  screenshot failed.png\n"
                      "  logout\n"
                      "end\n"
                      "tap #100\n"
                      "wait screen Lobby\n",
                      "t.scn", &scenario, &error))
        << error;
    ASSERT_EQ(scenario.vtSteps.size(), 2u);
    EXPECT_EQ(scenario.vtSteps[0].nLine, 6);
    ASSERT_EQ(scenario.vtOnFailure.size(), 2u);
    EXPECT_EQ(scenario.vtOnFailure[0].eKind, EStepKind::kScreenshot);
    EXPECT_EQ(scenario.vtOnFailure[1].eKind, EStepKind::kLogout);
    EXPECT_EQ(scenario.vtOnFailure[1].nLine, 4);

    struct CCase {
        const char* text;
        const char* error;
    };
    // A block without its end is reported at the line that opened it, not at the end of the text.
    // A second block is refused even when the first was empty.
    const CCase cases[] = {
        {"on-failure\nlogout\n", "t.scn:1: on-failure has no 'end'"},
        {"on-failure\non-failure\nend\n",
         "t.scn:2: on-failure inside on-failure (opened at line 1)"},
        {"on-failure\nend\ntap #1\non-failure\nend\n",
         "t.scn:4: a script has one on-failure block (the first at line 1)"},
        {"on-failure\nquit 3\nend\n", "t.scn:2: quit has no place in on-failure"},
        {"on-failure\ntapp #1\nend\n", "t.scn:2: unknown command 'tapp'"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The scenario and error are reused. The first case starts with the two steps and the two
        // on-failure steps read above, so the empty checks also show that a refused script does
        // not leave an earlier one's steps behind.
        EXPECT_FALSE(ParseScenario(c.text, "t.scn", &scenario, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(scenario.vtSteps.empty());
        EXPECT_TRUE(scenario.vtOnFailure.empty());
    }
}

TEST(ScenarioScript, OversizedLinesAndZeroBytesAreRefused) {
    CScenario scenario;
    std::string error;
    // With "echo " in front, the line is five bytes over kMaxLineBytes.
    EXPECT_FALSE(ParseScenario("echo " + std::string(kMaxLineBytes, 'x'), "s", &scenario, &error));
    EXPECT_NE(error.find("s:1: the line is longer than"), std::string::npos) << error;
    // The length 8 is needed: built from the literal alone, the string would stop at the zero byte
    // and be the valid line "echo a".
    EXPECT_FALSE(ParseScenario(std::string("echo a\0b", 8), "s", &scenario, &error));
    EXPECT_NE(error.find("s:1: the line holds a zero byte"), std::string::npos) << error;
}

TEST(ScenarioScript, LoadNamesAMissingFileAndReadsAFile) {
    CScenario scenario;
    std::string error;
    EXPECT_FALSE(LoadScenario("/nonexistent/x.scn", &scenario, &error));
    EXPECT_NE(error.find("/nonexistent/x.scn"), std::string::npos) << error;
    // A directory exists and on Linux may even open for reading, but it cannot be read as a script
    // and must be refused as well.
    EXPECT_FALSE(LoadScenario("/tmp", &scenario, &error));

    const std::string path =
        (std::filesystem::temp_directory_path() / "kavro-desk-load-test.scn").string();
    {
        // The inner scope closes the stream, so the text is flushed to disk before LoadScenario
        // opens the file.
        std::ofstream out(path);
        out << "tap #100\nsleep 1s\n";
    }
    EXPECT_TRUE(LoadScenario(path, &scenario, &error)) << error;
    // The path as passed in becomes the source name, which is what error messages start with.
    EXPECT_EQ(scenario.strSource, path);
    EXPECT_EQ(scenario.vtSteps.size(), 2u);
    std::filesystem::remove(path);
}

// The script names its secret file by a relative path, and the test changes only that file's mode
// between loads. Loading must fail while group or others can read it and succeed at 0600.
TEST(ScenarioScript, ASecretFileMustBePrivateBeforeTheScriptRuns) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "kavro-desk-secret-test";
    // Succeeds when the folder already exists, so one left behind by a run that stopped at an
    // ASSERT does no harm; the streams below overwrite its files.
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "login.scn").string();
    const std::string secret = (dir / "password.txt").string();
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before it is loaded.
    std::ofstream(script) << "wait screen Login\ntype-secret #53 password.txt\n";
    std::ofstream(secret) << "demo0101\n";

    CScenario scenario;
    std::string error;
    ::chmod(secret.c_str(), 0644);
    EXPECT_FALSE(LoadScenario(script, &scenario, &error));
    EXPECT_NE(error.find(script + ":2: permissions"), std::string::npos) << error;
    EXPECT_TRUE(scenario.vtSteps.empty());

    ::chmod(secret.c_str(), 0600);
    ASSERT_TRUE(LoadScenario(script, &scenario, &error)) << error;
    // Named from the script's folder; its content is not read yet.
    EXPECT_EQ(scenario.vtSteps[1].strText, secret);

    // The steps of the on-failure block are held to the same rule.
    std::ofstream(script) << "on-failure\ntype-secret #53 password.txt\nend\nwait screen Login\n";
    ::chmod(secret.c_str(), 0640);
    // Mode 0640 opens the file to the group only, and that alone is enough for a refusal.
    EXPECT_FALSE(LoadScenario(script, &scenario, &error));
    EXPECT_NE(error.find(script + ":2: permissions"), std::string::npos) << error;
    ::chmod(secret.c_str(), 0600);
    ASSERT_TRUE(LoadScenario(script, &scenario, &error)) << error;
    // at() throws if the block came out empty, where indexing would be undefined.
    EXPECT_EQ(scenario.vtOnFailure.at(0).strText, secret);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kavro::desk::test
