// The command-line parser of the tools: CLI11 with the project's rules for usage errors.
//
// A usage error names the option or argument at fault and the value given ("--server:
// 'localhost' is not a dotted IPv4 address", "unknown command 'frob'"), is printed as
// "<tool>: <what>" with a pointer to --help, and ends the tool with exit status 2. --help (and
// "-h") prints the usage on stdout and ends it with 0.
#pragma once

// GCC's flow analysis, run over CLI11's inlined string splitting, reports a null dereference
// that cannot happen; the header is a system one and its code is not ours to change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include <iosfwd>
#include <string>
#include <vector>

namespace kavro::tools {

// Exit status of every tool for bad usage.
inline constexpr int kExitUsage = 2;

// A dotted IPv4 address ("127.0.0.1"); names anything else ("'localhost' is not ...").
CLI::Validator DottedIpv4();
// A whole decimal number from lo to hi; what names it in the message ("port number" gives
// "'70000' is not a port number from 1 to 65535").
CLI::Validator WholeNumber(long lo, long hi, const std::string& what);

// True when text is a dotted IPv4 address.
bool IsDottedIpv4(const std::string& text);
// Parses a whole decimal number from lo to hi (no sign, blanks or other characters).
bool ParseWholeNumber(const std::string& text, long lo, long hi, long* value);

enum class EParsed {
    kGo,     // parsed; the tool goes on
    kHelp,   // --help: text holds the usage
    kError,  // a usage error: text says what is wrong (without the tool's name)
};

// Parses args (without the program name) into app, as ParseCommandLine, printing nothing.
EParsed ParseArguments(CLI::App& app, const std::vector<std::string>& args, std::string* text);

// Gives app the tools' help layout ("usage: NAME [options] ..."); subcommands inherit it.
void UseToolFormatter(CLI::App& app);

// Parses args (without the program name) into app. Returns -1 when the tool goes on; otherwise
// the exit status, with the help (on out) or the usage error (on err) printed. Arguments that
// app leaves over are usage errors too: an unknown option, an unknown command (when app has
// subcommands and none was given), an argument too many.
int ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

// The position in args of the first word that is not an option of app or the value of one
// (the command word); args.size() when there is none.
size_t CommandWordIndex(const CLI::App& app, const std::vector<std::string>& args);

// Prints "<tool>: <message>" and the pointer to --help on err; returns kExitUsage.
int UsageError(const CLI::App& app, const std::string& message, std::ostream& err);

}  // namespace kavro::tools
