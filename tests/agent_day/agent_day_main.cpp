// agent-day: random days of an agent, the phone and the server played against the console,
// checked for the invariants of the calls; a failing day is shrunk to the shortest day that
// still fails, each shorter day replayed by a fresh process (a fresh start, even when the
// console crashes).
//
//   agent-day [--sequences N] [--seed S] [--events N] [--out DIR] [--no-shrink]
//             [--max-replays N]
//   agent-day --replay FILE      one recorded day, played once
//   agent-day --shrink FILE      a recorded day, shrunk
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/agent_day/day_checks.h"
#include "tests/agent_day/day_host.h"
#include "tests/agent_day/day_runner.h"
#include "tests/agent_day/day_shrink.h"
#include "tests/sim/sim_process.h"
#include "tools/common/tool_cli.h"

namespace {

using namespace kavro::agentday;

constexpr const char* kDescription =
    "Random days of an agent, the phone and the server, played against the console (kavro-sim "
    "and the desktop host in this process) and checked for the invariants of the calls. Each "
    "day's seed is printed; a failing day is written to --out as a replayable file and shrunk to "
    "the shortest day that still fails the same way.";

// A contract between two processes: PrintResult writes this text at the start of a line and the
// parent's ChildInvariants looks for it there, so both must use this constant.
constexpr const char* kInvariantsLine = "agent-day: invariants violated:";
// Limit for one replay in a child process: 240000 ms, four minutes.
constexpr int kChildLimitMs = 240000;

// The values set here are the defaults that the help texts in main quote, so change both together.
// The seed stays text so that an empty one can mean that none was given.
struct COptions {
    long nSequences = 1;
    std::string strSeed;
    long nEvents = 40;
    std::string strOut = ".";
    bool bNoShrink = false;
    bool bVerbose = false;
    long nMaxReplays = 120;
    std::string strReplay;
    std::string strShrink;
    std::vector<std::string> vtInvariants;  // --invariant: what a shrink keeps failing
};

// At most 19 digits are taken: the largest such number, 9999999999999999999, still fits in 64 bits
// (up to 18446744073709551615), so the sum below cannot overflow. On false *seed keeps its value,
// which main has filled from the clock.
bool ParseSeed(const std::string& text, uint64_t* seed) {
    if (text.empty() || text.size() > 19) {
        return false;
    }
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    *seed = value;
    return true;
}

// ok tells whether the file could be opened, which sets an unreadable file apart from an empty
// one.
std::string ReadFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        text += (text.empty() ? "" : " ") + w;
    }
    return text;
}

// The invariants a child replay reported (its "invariants violated" line); "console-crashed"
// when it did not end by itself with status 0 or 1 (a sanitizer's report, a crash).
std::vector<std::string> ChildInvariants(const kavro::simtest::RunResult& run) {
    if (run.status != 0 && run.status != 1) {
        return {"console-crashed"};
    }
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests only the start of the line. The rest is split at white
        // space, so "agent-day: invariants violated: a b" gives a and b; an invariant's name must
        // therefore hold no space.
        if (line.rfind(kInvariantsLine, 0) == 0) {
            std::istringstream words(line.substr(std::string(kInvariantsLine).size()));
            std::vector<std::string> names;
            for (std::string w; words >> w;) {
                names.push_back(w);
            }
            return names;
        }
    }
    // Without that line the list is empty, which the callers take as a replay that did not fail in
    // the wanted way.
    return {};
}

std::string SelfPath() {
    char path[4096];
    // readlink adds no closing zero, so the length it returns bounds the string.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("agent-day");
}

// Replays events in a fresh process; the invariants it violated.
std::vector<std::string> ReplayInChild(const std::vector<CDayEvent>& events,
                                       const std::string& scratch) {
    // Each replay overwrites the same scratch file, so replays sharing a scratch path must run one
    // after another.
    WriteFile(scratch, FormatSequence(events, {"a shorter day being tried"}));
    // The child runs this same program through main and the replay branch of Run, which plays the
    // day once and never shrinks, so no child starts children of its own.
    return ChildInvariants(
        kavro::simtest::RunProgram({SelfPath(), "--replay", scratch}, "", {}, kChildLimitMs));
}

// One common name is enough: a replay that violates b and c still counts for a target of a and b.
// An empty list matches nothing.
bool Overlaps(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (const std::string& x : a) {
        for (const std::string& y : b) {
            if (x == y) {
                return true;
            }
        }
    }
    return false;
}

// Shrinks a failing day and prints the shortest day that still failed the same way.
int ShrinkAndPrint(const std::vector<CDayEvent>& events, std::vector<std::string> target,
                   const std::string& path, long maxReplays) {
    const std::string scratch = path + ".try";
    // Empty when --shrink came without --invariant: the recorded day is replayed once to learn
    // what it violates, and that becomes the target.
    if (target.empty()) {
        target = ReplayInChild(events, scratch);
        if (target.empty()) {
            std::printf("agent-day: %s passes when replayed; nothing to shrink\n", path.c_str());
            std::remove(scratch.c_str());
            return 0;
        }
    }
    std::printf("agent-day: shrinking %s (%zu events) for: %s\n", path.c_str(), events.size(),
                Join(target).c_str());
    std::fflush(stdout);
    // ShrinkDay proposes shorter days and the callback answers whether one still fails in the
    // wanted way. Each answer costs a whole child process, hence the limit on replays.
    const CShrinkResult shrunk = ShrinkDay(
        events,
        [&](const std::vector<CDayEvent>& shorter) {
            return Overlaps(ReplayInChild(shorter, scratch), target);
        },
        static_cast<size_t>(maxReplays));
    // A failure that depends on timing may not come back on every replay: say how often.
    int again = 0;
    // These three replays come on top of maxReplays and are not part of the count of replays
    // written to the file.
    for (int i = 0; i < 3; ++i) {
        again += Overlaps(ReplayInChild(shrunk.events, scratch), target) ? 1 : 0;
    }
    std::remove(scratch.c_str());
    const std::string shrunkPath = path + ".shrunk";
    const std::string text = FormatSequence(
        shrunk.events,
        {"shrunk from " + path + " (" + std::to_string(events.size()) + " events, " +
             std::to_string(shrunk.replays) + " replays" +
             (shrunk.exhausted ? ", replay limit reached" : "") + ")",
         "fails: " + Join(target) + " (" + std::to_string(again) + " of 3 replays of this day)"});
    WriteFile(shrunkPath, text);
    std::printf("agent-day: the shortest day that still fails (%zu events, %s):\n%s",
                shrunk.events.size(), shrunkPath.c_str(), text.c_str());
    std::fflush(stdout);
    // The day did fail, so a finished shrink ends with 1 as well; 0 is returned only when the
    // first replay finds nothing to shrink.
    return 1;
}

void PrintResult(const char* what, const CDayResult& r, bool verbose) {
    std::printf("%s: %s (%zu events, %zu calls, %zu requests, %.1f s)\n", what,
                r.Passed() ? "passed" : "FAILED", r.events.size(), r.calls, r.requests, r.seconds);
    if (!r.Passed() || verbose) {
        std::printf("%s", DescribeFailure(r).c_str());
    }
    // Printed for failing days only, as a parent process reads this line as the proof of a
    // failure.
    if (!r.Passed()) {
        std::printf("%s %s\n", kInvariantsLine, Join(r.Invariants()).c_str());
    }
    std::fflush(stdout);
}

// Plays, replays or shrinks, and returns the exit status: 0 when every day passed or there was
// nothing to shrink, 1 for a failing day or a host that did not start, 2 for a recorded day or an
// output folder that cannot be used. ChildInvariants relies on 0 and 1 being the ordinary ends of
// a replay.
int Run(const COptions& o, uint64_t seed, const std::string& folder) {
    std::string error;
    if (!CDayHost::Start(folder, &error)) {
        std::fprintf(stderr, "agent-day: the desktop host did not start: %s\n", error.c_str());
        return 1;
    }
    if (!o.strReplay.empty() || !o.strShrink.empty()) {
        const std::string path = o.strReplay.empty() ? o.strShrink : o.strReplay;
        bool ok = false;
        const std::string text = ReadFile(path, &ok);
        std::vector<CDayEvent> events;
        if (!ok) {
            std::fprintf(stderr, "agent-day: %s: cannot be read\n", path.c_str());
            return 2;
        }
        if (!ParseSequence(text, &events, &error)) {
            std::fprintf(stderr, "agent-day: %s: %s\n", path.c_str(), error.c_str());
            return 2;
        }
        if (!o.strShrink.empty()) {
            return ShrinkAndPrint(events, o.vtInvariants, path, o.nMaxReplays);
        }
        const CDayResult result = ReplayDay(events);
        PrintResult(path.c_str(), result, o.bVerbose);
        return result.Passed() ? 0 : 1;
    }

    // create_directories also returns false when the folder is already there, so the error code
    // decides whether this is a failure.
    if (std::error_code made; !std::filesystem::create_directories(o.strOut, made) && made) {
        std::fprintf(stderr, "agent-day: --out: %s cannot be made (%s)\n", o.strOut.c_str(),
                     made.message().c_str());
        return 2;
    }
    std::printf(
        "agent-day: %ld days of about %ld events from seed %llu (day i has seed %llu + i)\n",
        o.nSequences, o.nEvents, static_cast<unsigned long long>(seed),
        static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    size_t failed = 0;
    size_t events = 0;
    std::map<std::string, size_t> byInvariant;
    const auto began = std::chrono::steady_clock::now();
    for (long i = 0; i < o.nSequences; ++i) {
        // From seed 100, day 3 has seed 103, so it can be generated again alone with --seed 103
        // and the same --events, without the days before it.
        const uint64_t daySeed = seed + static_cast<uint64_t>(i);
        const std::string what =
            "day " + std::to_string(i) + " (seed " + std::to_string(daySeed) + ")";
        std::printf("%s ...\n", what.c_str());
        std::fflush(stdout);
        // What the day plays is written down as it goes: a day that brings the process down
        // leaves it in this file (scripts/agent-day shrinks it then).
        const std::string playing = o.strOut + "/agent-day-" + std::to_string(daySeed) + ".playing";
        std::ofstream log(playing, std::ios::trunc);
        log << "# agent-day seed " << daySeed << ", being played\n";
        const CDayResult result =
            PlayGeneratedDay(daySeed, static_cast<size_t>(o.nEvents), [&log](const CDayEvent& e) {
                // Flushed after each event, as lines still in the stream's buffer would be lost if
                // the process went down.
                log << FormatEvent(e) << "\n" << std::flush;
            });
        log.close();
        // Reached only when the process survived the day, so a .playing file left behind marks a
        // day that did not end.
        std::remove(playing.c_str());
        events += result.events.size();
        PrintResult(what.c_str(), result, o.bVerbose);
        if (result.Passed()) {
            continue;
        }
        ++failed;
        for (const std::string& name : result.Invariants()) {
            ++byInvariant[name];
        }
        const std::string path = o.strOut + "/agent-day-" + std::to_string(daySeed) + ".day";
        // The full day is saved before any shrinking, and the shrunk one gets a name of its own,
        // so the original stays whatever becomes of the shrink.
        WriteFile(path, FormatSequence(result.events, {"agent-day seed " + std::to_string(daySeed),
                                                       "fails: " + Join(result.Invariants())}));
        std::printf("agent-day: the day is in %s (replay: agent-day --replay %s)\n", path.c_str(),
                    path.c_str());
        const std::vector<std::string> target =
            o.vtInvariants.empty() ? result.Invariants() : o.vtInvariants;
        // A day that ended with an error, or that violated none of the invariants asked for with
        // --invariant, is not shrunk; its file and its place in the failed count remain.
        if (!o.bNoShrink && result.error.empty() && Overlaps(result.Invariants(), target)) {
            ShrinkAndPrint(result.events, target, path, o.nMaxReplays);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The clock ran through the shrinks too, so failing days raise the seconds a day.
    std::printf("agent-day: %ld days, %zu events, %zu failed, %.0f s (%.1f s a day)\n",
                o.nSequences, events, failed, seconds,
                o.nSequences > 0 ? seconds / static_cast<double>(o.nSequences) : 0.0);
    for (const auto& [name, count] : byInvariant) {
        std::printf("agent-day:   %s: %zu days\n", name.c_str(), count);
    }
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

}  // namespace

// Checks the whole command line before it makes the temporary folder, so a usage error leaves
// nothing behind. After that every path goes through Run and the clean-up below it.
int main(int argc, char** argv) {
    // Line by line, so that a day that brings the process down leaves its lines behind.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    COptions o;
    CLI::App app(kDescription, "agent-day");
    kavro::tools::UseToolFormatter(app);
    app.add_option("--sequences", o.nSequences, "days to play (default 1)")
        ->type_name("N")
        ->check(kavro::tools::WholeNumber(1, 1000000, "number of days"));
    app.add_option("--seed", o.strSeed, "seed of the first day (default: from the clock)")
        ->type_name("S");
    app.add_option("--events", o.nEvents, "events of a day (default 40)")
        ->type_name("N")
        ->check(kavro::tools::WholeNumber(2, 1000, "number of events"));
    app.add_option("--out", o.strOut, "folder for the files of failing days (default .)")
        ->type_name("DIR");
    app.add_flag("--no-shrink", o.bNoShrink, "do not shrink failing days");
    app.add_flag("--verbose", o.bVerbose, "print what happened in passing days too");
    app.add_option("--max-replays", o.nMaxReplays, "replays one shrink may take (default 120)")
        ->type_name("N")
        ->check(kavro::tools::WholeNumber(1, 100000, "number of replays"));
    auto* replay = app.add_option("--replay", o.strReplay, "play the recorded day in FILE once")
                       ->type_name("FILE");
    auto* shrink = app.add_option("--shrink", o.strShrink, "shrink the recorded day in FILE")
                       ->type_name("FILE");
    // At most one of the two is set, which lets Run take the path from whichever is not empty.
    replay->excludes(shrink);
    app.add_option("--invariant", o.vtInvariants,
                   "shrink for this invariant only (repeatable; the names are below)")
        ->type_name("NAME");
    // The list comes from InvariantNames, as does the check of --invariant below, so the help
    // shows just the names that are accepted.
    std::string footer = "Invariants:";
    for (const std::string& name : InvariantNames()) {
        footer += "\n  " + name;
    }
    app.footer(footer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A status of 0 or more ends the program with that status; a negative one means that the run
    // goes on.
    if (const int status = kavro::tools::ParseCommandLine(app, args, std::cout, std::cerr);
        status >= 0) {
        return status;
    }
    // A misspelt name would match no violation, and no failing day would ever be shrunk for it, so
    // it is refused here.
    for (const std::string& name : o.vtInvariants) {
        const std::vector<std::string> known = InvariantNames();
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            return kavro::tools::UsageError(
                app, "--invariant: '" + name + "' is not an invariant (see --help)", std::cerr);
        }
    }
    // The remainder keeps a seed from the clock below 1000000000: at most nine digits, easy to
    // type back and within what ParseSeed takes.
    uint64_t seed = static_cast<uint64_t>(
        std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
    if (!o.strSeed.empty() && !ParseSeed(o.strSeed, &seed)) {
        return kavro::tools::UsageError(
            app, "--seed: '" + o.strSeed + "' is not a whole decimal number", std::cerr);
    }
    // Asks whether the options were given, not for their values: an explicit --sequences 1 looks
    // the same as the default.
    if ((!o.strReplay.empty() || !o.strShrink.empty()) &&
        (app.count("--sequences") > 0 || app.count("--seed") > 0)) {
        return kavro::tools::UsageError(
            app,
            std::string(o.strReplay.empty() ? "--shrink" : "--replay") +
                ": plays a recorded day; --sequences and --seed do not apply",
            std::cerr);
    }
    // An array and not a pointer to a literal, as mkdtemp writes the real name over the X's.
    char folder[] = "/tmp/kavro-agent-day-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "agent-day: cannot make a folder in /tmp\n");
        return 1;
    }
    const int status = Run(o, seed, folder);
    // The variable only has to be set, even to an empty value, for the folder to stay.
    if (std::getenv("KAVRO_KEEP_TEST_DATA") == nullptr) {
        // With an error code remove_all reports a failure without throwing, so a folder that
        // cannot be removed does not change the exit status.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The JVM's daemon threads (the host's phone) run to the very end and may still be inside
    // kavro_native: the process ends without running static destructors under them.
    std::fflush(stdout);
    // _Exit need not write out buffered output, so both streams are flushed before it.
    std::fflush(stderr);
    std::_Exit(status);
}
