// A scenario script: the steps a tester, a demo or a test makes the console go through, read
// whole before anything runs.
//
// The format (scenarios/README.md has the full description): one command per line; blank lines
// and lines starting with '#' are skipped; arguments are separated by blanks; an argument with
// blanks, or one that should keep a '#' at its start, is written in double quotes, where \" is a
// quote, \\ a backslash and \n a line break. A widget is named by a selector: segments joined by
// '/', each either #TAG or a NAME, optionally followed by [K] (the K-th visible match).
//
// Reading stops at the first line that cannot be understood, and the error names the source and
// the line number; a script with an error runs no step at all.
//
// "on-failure" on a line of its own opens the block of steps that run when a step fails; "end"
// closes it. A script has at most one such block, at any place; it holds ordinary steps except
// quit.
#pragma once

#include <string>
#include <vector>

namespace kavro::desk {

// One segment of a selector: a tag (#1105) or a name ("SidePanel"), with an optional 1-based
// position among the visible matches (0: the first visible one).
struct CSelectorPart {
    bool bTag = false;
    int nTag = 0;
    std::string strName;
    int nIndex = 0;

    bool operator==(const CSelectorPart&) const = default;
};

// Segments from the outermost: each is searched below the matches of the one before it (the
// first below the whole scene).
struct CSelector {
    std::vector<CSelectorPart> vtParts;
    std::string strText;  // as written, for messages

    bool operator==(const CSelector&) const = default;
};

enum class EStepKind {
    kTap,            // tap SELECTOR
    kScroll,         // scroll SELECTOR DX DY: a finger dragged from the widget by DX, DY
    kTapText,        // tap-text TEXT
    kType,           // type SELECTOR TEXT
    kTypeSecret,     // type-secret SELECTOR FILE: the text of a file private to its owner
    kWaitVisible,    // wait visible SELECTOR [TIMEOUT]
    kWaitHidden,     // wait hidden SELECTOR [TIMEOUT]
    kWaitScreen,     // wait screen NAME [TIMEOUT]
    kWaitText,       // wait text TEXT [TIMEOUT]
    kWaitReply,      // wait reply TEXT [TIMEOUT]: the last host command again until it holds
    kExpectVisible,  // expect visible SELECTOR
    kExpectHidden,   // expect hidden SELECTOR
    kExpectScreen,   // expect screen NAME
    kExpectText,     // expect text TEXT
    kExpectNoText,   // expect no-text TEXT
    kExpectLabel,    // expect label SELECTOR TEXT
    kExpectReply,    // expect reply TEXT
    kSleep,          // sleep DURATION
    kBackground,     // background
    kForeground,     // foreground
    kHost,           // host COMMAND [ARGUMENTS]
    kScreenshot,     // screenshot PATH
    kEcho,           // echo TEXT
    kQuit,           // quit [STATUS]
    kLogout,         // logout: the agent's session ended on the server, past the screens
};

struct CScenarioStep {
    EStepKind eKind = EStepKind::kQuit;
    int nLine = 0;        // 1-based line of the script
    std::string strLine;  // the line as written (trimmed), for progress and messages
    CSelector selector;   // tap, type, visible/hidden, label
    std::string strText;  // text, screen name, host command line, path, echo text
    int nTimeoutMs = 0;   // waits; the pause of sleep
    int nStatus = 0;      // quit
    float fDx = 0.0f;     // scroll: how far the finger moves right
    float fDy = 0.0f;     // scroll: how far the finger moves up (the screen's y grows upwards)

    bool operator==(const CScenarioStep&) const = default;
};

struct CScenario {
    std::string strSource;  // file name used in messages
    std::vector<CScenarioStep> vtSteps;
    // The steps of the "on-failure" block: run once when a step of vtSteps fails, so that a
    // failed run can still leave things in order (log the agent out); empty when none.
    std::vector<CScenarioStep> vtOnFailure;
};

// Limits of the waits, so that every script ends in bounded time.
inline constexpr int kDefaultWaitMs = 10000;
inline constexpr int kMaxWaitMs = 600000;
inline constexpr int kMaxSleepMs = 60000;
// Longest drag of a scroll, in the screen's points each way.
inline constexpr float kMaxScrollPoints = 5000.0f;
// Longest line and largest script accepted.
inline constexpr size_t kMaxLineBytes = 4096;
inline constexpr size_t kMaxScriptBytes = 1 << 20;

// Reads the script text; source names it in the error ("<source>:<line>: <what>").
bool ParseScenario(const std::string& text, const std::string& source, CScenario* scenario,
                   std::string* error);
// Reads the script file at path (its name is the source).
bool LoadScenario(const std::string& path, CScenario* scenario, std::string* error);

// A selector from its written form; false with the reason when it is not one.
bool ParseSelector(const std::string& text, CSelector* selector, std::string* error);

// The host commands a script may give (the control language of the desktop host, without the
// commands that end or replace the host itself).
bool IsScriptHostCommand(const std::string& command);

}  // namespace kavro::desk
