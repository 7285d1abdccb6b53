/*
 * Turns the text of a scenario into two lists of steps, the script's own and those of its
 * on-failure block, and refuses the whole script at the first mistake. LoadScenario checks and
 * reads the file, ParseScenario cuts the text into lines, and ParseLine looks up each command in a
 * table whose entry tells ReadArguments how to read what follows. The line parsers hand back a
 * message without a place, and ParseScenario puts the source and line number in front of it.
 * Secret files are resolved and checked in LoadScenario alone, after parsing, so a scenario parsed
 * straight from text keeps their paths as written.
 */
#include "desktop/scenario/scenario_script.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "desktop/scenario/scenario_tokens.h"
#include "foundation/config_file.h"

namespace kavro::desk {

namespace {

// What follows the command word, by command.
enum class EArgs {
    kNone,            // background
    kSelector,        // tap SELECTOR
    kText,            // tap-text TEXT (non-empty)
    kSelectorText,    // type SELECTOR TEXT
    kSelectorOffset,  // scroll SELECTOR DX DY
    kSelectorWait,    // wait visible SELECTOR [TIMEOUT]
    kScreenWait,      // wait screen NAME [TIMEOUT]
    kTextWait,        // wait text TEXT [TIMEOUT]
    kScreen,          // expect screen NAME
    kDuration,        // sleep DURATION
    kRest,            // host / echo: the rest of the line as written
    kPath,            // screenshot PATH
    kOptionalStatus,  // quit [STATUS]
};

// One row of the command table: eKind goes into the step as it is, while eArgs picks the branch of
// ReadArguments, so commands with the same argument shape (type, type-secret, expect label) share
// one reader.
struct CCommand {
    const char* pszWord;  // the command, or "wait"/"expect" with its second word
    EStepKind eKind;
    EArgs eArgs;
};

// Two-word commands are stored with a single blank between the words, because ParseLine joins the
// two tokens that way before the lookup, however many blanks the script has there.
constexpr CCommand kCommands[] = {
    {"tap", EStepKind::kTap, EArgs::kSelector},
    {"tap-text", EStepKind::kTapText, EArgs::kText},
    {"scroll", EStepKind::kScroll, EArgs::kSelectorOffset},
    {"type", EStepKind::kType, EArgs::kSelectorText},
    {"type-secret", EStepKind::kTypeSecret, EArgs::kSelectorText},
    {"wait visible", EStepKind::kWaitVisible, EArgs::kSelectorWait},
    {"wait hidden", EStepKind::kWaitHidden, EArgs::kSelectorWait},
    {"wait screen", EStepKind::kWaitScreen, EArgs::kScreenWait},
    {"wait text", EStepKind::kWaitText, EArgs::kTextWait},
    {"wait reply", EStepKind::kWaitReply, EArgs::kTextWait},
    {"expect visible", EStepKind::kExpectVisible, EArgs::kSelector},
    {"expect hidden", EStepKind::kExpectHidden, EArgs::kSelector},
    {"expect screen", EStepKind::kExpectScreen, EArgs::kScreen},
    {"expect text", EStepKind::kExpectText, EArgs::kText},
    {"expect no-text", EStepKind::kExpectNoText, EArgs::kText},
    {"expect label", EStepKind::kExpectLabel, EArgs::kSelectorText},
    {"expect reply", EStepKind::kExpectReply, EArgs::kText},
    {"sleep", EStepKind::kSleep, EArgs::kDuration},
    {"background", EStepKind::kBackground, EArgs::kNone},
    {"foreground", EStepKind::kForeground, EArgs::kNone},
    {"host", EStepKind::kHost, EArgs::kRest},
    {"screenshot", EStepKind::kScreenshot, EArgs::kPath},
    {"echo", EStepKind::kEcho, EArgs::kRest},
    {"quit", EStepKind::kQuit, EArgs::kOptionalStatus},
    {"logout", EStepKind::kLogout, EArgs::kNone},
};

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid for the whole run and nobody frees it.
const CCommand* FindCommand(const std::string& word) {
    for (const CCommand& c : kCommands) {
        if (word == c.pszWord) {
            return &c;
        }
    }
    return nullptr;
}

// Takes an unsigned char because plain char may be signed: a UTF-8 byte would then be negative and
// fail the >= 0x80 test. Callers cast before they call.
bool IsNameChar(unsigned char c) {
    // Letters, digits, '_', '-', '.', and every byte of a non-ASCII (UTF-8) character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c >= 0x80;
}

// Accepts decimal digits only, so the signs and leading blanks strtol would take are refused. Ten
// characters are enough for 2147483647, the highest limit asked for here. A number out of range
// has already been stored in *value when false comes back, so callers read into a local and copy
// it only on success.
bool ParseWholeNumber(const std::string& text, long lo, long hi, long* value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    *value = std::strtol(text.c_str(), nullptr, 10);
    return *value >= lo && *value <= hi;
}

// "120", "-300", "+2.5": a distance in the screen's points, at most kMaxScrollPoints each way.
bool ParseOffset(const std::string& text, float* value) {
    // The scan checks the whole shape before strtof sees the text, since strtof would also take
    // "inf", "1e3" or hex. At least one digit is needed before the point and, if there is a point,
    // after it: "-300" and "+2.5" pass, ".5" and "5." do not.
    size_t i = text.size() > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == digits) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        if (i == fraction) {
            return false;
        }
    }
    // Anything left after the number, such as a unit, refuses the text.
    if (i != text.size() || text.size() > 12) {
        return false;
    }
    const float v = std::strtof(text.c_str(), nullptr);
    if (v < -kMaxScrollPoints || v > kMaxScrollPoints) {
        return false;
    }
    *value = v;
    return true;
}

// Reads one piece of a selector: a name or #tag, with an optional [position] behind it. The
// position is cut off first, so that it works the same after a name and after a tag.
bool ParsePart(const std::string& text, CSelectorPart* part, std::string* error) {
    std::string body = text;
    if (!body.empty() && body.back() == ']') {
        // For "row[12]" open is 3 and the size is 7, so the substring starts at 4 and is 7 - 3 - 2
        // = 2 characters long: "12". Empty brackets give an empty string, which ParseWholeNumber
        // refuses. The npos test has to come first, as the arithmetic makes no sense without a
        // '['.
        const size_t open = body.rfind('[');
        long index = 0;
        if (open == std::string::npos ||
            !ParseWholeNumber(body.substr(open + 1, body.size() - open - 2), 1, 100000, &index)) {
            *error = "'" + text + "': the position in [ ] must be a number from 1";
            return false;
        }
        part->nIndex = static_cast<int>(index);
        body = body.substr(0, open);
    }
    // Reached for an empty piece, as in "a//b" or "a/", and for a position with nothing before it,
    // as in "[2]".
    if (body.empty()) {
        *error = "'" + text + "' names no widget";
        return false;
    }
    if (body[0] == '#') {
        long tag = 0;
        if (!ParseWholeNumber(body.substr(1), 0, 2147483647L, &tag)) {
            *error = "'" + text + "': a tag is # and a number";
            return false;
        }
        part->bTag = true;
        part->nTag = static_cast<int>(tag);
        return true;
    }
    // Blanks are allowed inside a widget name, unlike in a screen name. A bracket that is not part
    // of a closing position, as in "row[2]x", is refused here.
    for (char c : body) {
        if (!IsNameChar(static_cast<unsigned char>(c)) && c != ' ') {
            *error = "'" + text + "': a widget name holds letters, digits, '_', '-' and '.'";
            return false;
        }
    }
    part->strName = body;
    return true;
}

bool IsScreenName(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!IsNameChar(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Reads the arguments of one command into step; the error says what is wrong with them.
bool ReadArguments(const CCommand& command, const std::vector<CToken>& args,
                   const std::string& rest, CScenarioStep* step, std::string* error) {
    // Must run before any args[i] is touched; the cases below rely on && and || stopping at its
    // false. args[most] is the first surplus argument: "expect screen Home 5" has two where one is
    // allowed, so args[1], "5", is the one reported.
    auto count = [&](size_t least, size_t most) {
        if (args.size() < least) {
            *error = std::string(command.pszWord) + " needs more arguments";
            return false;
        }
        if (args.size() > most) {
            *error = "unexpected argument '" + args[most].strText + "' after " + command.pszWord;
            return false;
        }
        return true;
    };
    auto selector = [&](const CToken& token) {
        return ParseSelector(token.strText, &step->selector, error);
    };
    // Refuses an empty text for commands that look for it or tap it. The selector-and-text
    // commands bypass this, so an empty quoted text is accepted for type and expect label.
    auto text = [&](const CToken& token) {
        if (token.strText.empty()) {
            *error = std::string(command.pszWord) + " needs a text that is not empty";
            return false;
        }
        step->strText = token.strText;
        return true;
    };
    // Stores the default first, so a wait without a timeout argument succeeds with kDefaultWaitMs;
    // an argument that is present has to parse, within kMaxWaitMs.
    auto timeout = [&](size_t at) {
        step->nTimeoutMs = kDefaultWaitMs;
        return args.size() <= at ||
               ParseDuration(args[at].strText, kMaxWaitMs, &step->nTimeoutMs, error);
    };
    switch (command.eArgs) {
        case EArgs::kNone:
            return count(0, 0);
        case EArgs::kSelector:
            return count(1, 1) && selector(args[0]);
        case EArgs::kText:
            return count(1, 1) && text(args[0]);
        case EArgs::kSelectorText:
            if (!count(2, 2) || !selector(args[0])) {
                return false;
            }
            // May be empty here; ParseLine refuses that afterwards for type-secret, where the text
            // is a file path.
            step->strText = args[1].strText;
            return true;
        case EArgs::kSelectorOffset:
            if (!count(3, 3) || !selector(args[0])) {
                return false;
            }
            for (size_t i = 1; i <= 2; ++i) {
                if (!ParseOffset(args[i].strText, i == 1 ? &step->fDx : &step->fDy)) {
                    *error = std::string("scroll: ") + (i == 1 ? "DX" : "DY") + " '" +
                             args[i].strText + "' is not a distance in points from -5000 to 5000";
                    return false;
                }
            }
            // One zero is fine and gives a straight horizontal or vertical scroll; only both
            // together are refused.
            if (step->fDx == 0.0f && step->fDy == 0.0f) {
                *error = "scroll: DX and DY are both 0, the finger would not move";
                return false;
            }
            return true;
        case EArgs::kSelectorWait:
            return count(1, 2) && selector(args[0]) && timeout(1);
        case EArgs::kScreenWait:
        case EArgs::kScreen:
            // Both screen forms share this case: the expect form allows one argument and returns
            // before timeout(), the wait form allows a second one for the timeout.
            if (!count(1, command.eArgs == EArgs::kScreen ? 1 : 2)) {
                return false;
            }
            if (!IsScreenName(args[0].strText)) {
                *error = "'" + args[0].strText + "' is not a screen name";
                return false;
            }
            step->strText = args[0].strText;
            return command.eArgs == EArgs::kScreen || timeout(1);
        case EArgs::kTextWait:
            return count(1, 2) && text(args[0]) && timeout(1);
        // A sleep keeps its length in nTimeoutMs, the field that holds the timeout for waits.
        case EArgs::kDuration:
            return count(1, 1) &&
                   ParseDuration(args[0].strText, kMaxSleepMs, &step->nTimeoutMs, error);
        // Works from rest and ignores args, which ParseLine leaves empty for these commands.
        case EArgs::kRest:
            if (rest.empty()) {
                *error = std::string(command.pszWord) + " needs more arguments";
                return false;
            }
            step->strText = rest;
            return true;
        case EArgs::kPath:
            // A wrong argument count also ends here, and this message replaces the one count()
            // wrote.
            if (!count(1, 1) || args[0].strText.empty()) {
                *error = "screenshot needs the path of a PNG file";
                return false;
            }
            step->strText = args[0].strText;
            return true;
        case EArgs::kOptionalStatus: {
            if (!count(0, 1)) {
                return false;
            }
            // Stays 0 when no status is given, so a bare quit ends the run as passed.
            long status = 0;
            if (!args.empty() && !ParseWholeNumber(args[0].strText, 0, 125, &status)) {
                *error = "quit takes an exit status from 0 to 125";
                return false;
            }
            step->nStatus = static_cast<int>(status);
            return true;
        }
    }
    // Every EArgs value returns inside the switch; this line covers a value added without a case,
    // which then fails without a message.
    return false;
}

// The text after the first `words` blank-separated words of line, trimmed.
std::string RestAfterWords(const std::string& line, int words) {
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
    }
    return TrimBlanks(line.substr(i));
}

// Expects a trimmed, non-empty line, as ParseScenario passes it: the first word is taken from
// position 0, so a leading blank would make it empty.
bool ParseLine(const std::string& line, CScenarioStep* step, std::string* error) {
    std::vector<CToken> tokens;
    const std::string first = line.substr(0, line.find_first_of(" \t"));
    // The host and echo lines are not split into tokens, so quotes and runs of blanks in them
    // reach the step as written, and an unpaired quote is no error.
    const bool raw = first == "host" || first == "echo";
    if (!raw && !SplitTokens(line, &tokens, error)) {
        return false;
    }
    if (raw) {
        tokens.push_back(CToken{first, false});
    }
    // A quoted first word is refused even if it spells a command.
    if (tokens.empty() || tokens[0].bQuoted) {
        *error = "a line starts with a command";
        return false;
    }
    size_t used = 1;
    std::string word = tokens[0].strText;
    // These two words mean nothing alone, so the second token becomes part of the command and used
    // skips both. "wait visible ok" looks up "wait visible" and leaves args = {ok}.
    if (word == "wait" || word == "expect") {
        if (tokens.size() < 2) {
            *error = word + " needs what to " + word + " for (visible, hidden, screen, text" +
                     (word == "expect" ? ", no-text, label, reply)" : ", reply)");
            return false;
        }
        word += " " + tokens[1].strText;
        used = 2;
    }
    const CCommand* command = FindCommand(word);
    if (command == nullptr) {
        *error = "unknown command '" + word + "'";
        return false;
    }
    step->eKind = command->eKind;
    const std::vector<CToken> args(tokens.begin() + static_cast<long>(used), tokens.end());
    const std::string rest = raw ? RestAfterWords(line, 1) : std::string();
    if (!ReadArguments(*command, args, rest, step, error)) {
        return false;
    }
    if (step->eKind == EStepKind::kTypeSecret && step->strText.empty()) {
        *error = "type-secret needs the path of a file that holds the text";
        return false;
    }
    // Checked while parsing, so a script with a forbidden host command is refused before its first
    // step runs. Only the first word counts; its arguments are not looked at here.
    if (step->eKind == EStepKind::kHost) {
        const std::string hostWord = step->strText.substr(0, step->strText.find_first_of(" \t"));
        if (!IsScriptHostCommand(hostWord)) {
            *error = "'" + hostWord + "' is not a host command a script may give";
            return false;
        }
    }
    return true;
}

}  // namespace

// The set is built at the first call and kept. It hides the command table of the same name above,
// and matches whole words exactly. A host command missing from it cannot be used in a script.
bool IsScriptHostCommand(const std::string& command) {
    static const std::set<std::string> kCommands = {
        "status",        "reset",      "incoming",     "answer",         "hangup",
        "answer-delay",  "talk-time",  "ring-timeout", "busy",           "wifi",
        "record",        "disk-free",  "contact",      "contact-remove", "contacts-clear",
        "contact-delay", "permission", "send-data",    "init",           "log",
        "find-address",  "journal",    "sleep",        "sim-operator",   "maker",
        "end-report",    "disconnect"};
    return kCommands.count(command) != 0;
}

// Cuts the text at each '/' and parses the pieces from left to right: "panel/row[2]/#7" gives the
// name panel, the name row with position 2, and tag 7. On failure vtParts may hold the pieces read
// so far, so use the selector only after true.
bool ParseSelector(const std::string& text, CSelector* selector, std::string* error) {
    selector->vtParts.clear();
    selector->strText = text;
    if (text.empty()) {
        *error = "an empty widget selector";
        return false;
    }
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        CSelectorPart part;
        if (!ParsePart(
                text.substr(start, slash == std::string::npos ? std::string::npos : slash - start),
                &part, error)) {
            return false;
        }
        selector->vtParts.push_back(part);
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

bool ParseScenario(const std::string& text, const std::string& source, CScenario* scenario,
                   std::string* error) {
    // Both lists are emptied first, and again on each later failure, so a refused script never
    // leaves some of its steps behind.
    scenario->strSource = source;
    scenario->vtSteps.clear();
    scenario->vtOnFailure.clear();
    if (text.size() > kMaxScriptBytes) {
        *error =
            source + ": the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // The steps take one array, sized for a step a line: grown step by step, a long script's
    // array would be moved to ever larger blocks, and freeing a block of megabytes makes glibc
    // raise its mmap and trim thresholds for the rest of the run, so that every malloc arena
    // keeps that much more freed memory resident through the whole day it drives.
    scenario->vtSteps.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    int number = 0;
    size_t start = 0;
    // 0 means no block seen yet, as lines count from 1. It keeps its value after 'end', which is
    // how a second block is noticed.
    int blockLine = 0;     // line of the on-failure block
    bool inBlock = false;  // between on-failure and its end
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Counted before blank and comment lines are skipped, so reported numbers match the file.
        ++number;
        const std::string raw = text.substr(start, end - start);
        // Steps over the newline. When the last line has none, end is the text's size and start
        // goes one past it, which ends the loop.
        start = end + 1;
        auto fail = [&](const std::string& what) {
            *error = source + ":" + std::to_string(number) + ": " + what;
            scenario->vtSteps.clear();
            scenario->vtOnFailure.clear();
            return false;
        };
        if (raw.size() > kMaxLineBytes) {
            return fail("the line is longer than " + std::to_string(kMaxLineBytes) + " bytes");
        }
        if (raw.find('\0') != std::string::npos) {
            return fail("the line holds a zero byte");
        }
        const std::string line = TrimBlanks(raw);
        // Only a '#' that opens the line makes it a comment here, so "tap #7" still reaches
        // ParseLine with its tag.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The whole trimmed line must match: "on-failure" or "end" with anything after it goes on
        // to ParseLine and fails there as an unknown command.
        if (line == "on-failure") {
            if (inBlock) {
                return fail("on-failure inside on-failure (opened at line " +
                            std::to_string(blockLine) + ")");
            }
            if (blockLine != 0) {
                return fail("a script has one on-failure block (the first at line " +
                            std::to_string(blockLine) + ")");
            }
            inBlock = true;
            blockLine = number;
            continue;
        }
        if (line == "end") {
            if (!inBlock) {
                return fail("'end' without on-failure");
            }
            inBlock = false;
            continue;
        }
        CScenarioStep step;
        step.nLine = number;
        step.strLine = line;
        std::string what;
        if (!ParseLine(line, &step, &what)) {
            return fail(what);
        }
        if (inBlock && step.eKind == EStepKind::kQuit) {
            return fail("quit has no place in on-failure (the run ends with status 1 after it)");
        }
        (inBlock ? scenario->vtOnFailure : scenario->vtSteps).push_back(std::move(step));
    }
    // Reported at the line that opened the block, since number has by now reached the end of the
    // script.
    if (inBlock) {
        *error = source + ":" + std::to_string(blockLine) + ": on-failure has no 'end'";
        scenario->vtSteps.clear();
        scenario->vtOnFailure.clear();
        return false;
    }
    return true;
}

// A failure before parsing leaves *scenario as it was, while one in parsing or in the secret check
// leaves it without steps, so callers should go by the returned value.
bool LoadScenario(const std::string& path, CScenario* scenario, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        *error = path + ": no such scenario file";
        return false;
    }
    // Looks at the size before reading, so an oversized file is not loaded into memory;
    // ParseScenario repeats the test for text that comes from elsewhere.
    if (std::filesystem::file_size(path, ec) > kMaxScriptBytes) {
        *error = path + ": the script is larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(path, &text, error) || !ParseScenario(text, path, scenario, error)) {
        return false;
    }
    // Secret files are named from the script's folder, and must be private before the script
    // may run (their content is read only when the step types it).
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The on-failure steps are covered too, so a bad secret file there shows up at load and not in
    // the middle of a cleanup.
    for (std::vector<CScenarioStep>* steps : {&scenario->vtSteps, &scenario->vtOnFailure}) {
        for (CScenarioStep& step : *steps) {
            if (step.eKind != EStepKind::kTypeSecret) {
                continue;
            }
            std::filesystem::path secret(step.strText);
            if (secret.is_relative()) {
                // For the script "runs/login.txt", "pw.txt" becomes "runs/pw.txt". A script path
                // without a folder leaves the name relative to the working directory. strLine
                // keeps what the script says.
                step.strText = (folder / secret).string();
            }
            std::string why;
            if (!CheckPrivateFile(step.strText, &why)) {
                *error = path + ":" + std::to_string(step.nLine) + ": " + why;
                scenario->vtSteps.clear();
                scenario->vtOnFailure.clear();
                return false;
            }
        }
    }
    return true;
}

}  // namespace kavro::desk
