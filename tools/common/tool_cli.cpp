#include "tools/common/tool_cli.h"

#include <arpa/inet.h>

#include <algorithm>
#include <ostream>

namespace kavro::tools {

bool IsDottedIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool ParseWholeNumber(const std::string& text, long lo, long hi, long* value) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const long v = std::stol(text);
    if (v < lo || v > hi) {
        return false;
    }
    *value = v;
    return true;
}

CLI::Validator DottedIpv4() {
    return CLI::Validator(
        [](std::string& value) {
            return IsDottedIpv4(value)
                       ? std::string()
                       : "'" + value + "' is not a dotted IPv4 address (such as 127.0.0.1)";
        },
        "");
}

CLI::Validator WholeNumber(long lo, long hi, const std::string& what) {
    return CLI::Validator(
        [lo, hi, what](std::string& value) {
            long v = 0;
            return ParseWholeNumber(value, lo, hi, &v)
                       ? std::string()
                       : "'" + value + "' is not a " + what + " from " + std::to_string(lo) +
                             " to " + std::to_string(hi);
        },
        "");
}

int UsageError(const CLI::App& app, const std::string& message, std::ostream& err) {
    err << app.get_name() << ": " << message << "\n"
        << "run '" << app.get_name() << " --help' for the usage\n";
    return kExitUsage;
}

namespace {

// The deepest subcommand that was given (app itself when none).
const CLI::App* GivenCommand(const CLI::App& app) {
    for (const CLI::App* sub : app.get_subcommands()) {
        if (sub->parsed()) {
            return GivenCommand(*sub);
        }
    }
    return &app;
}

}  // namespace

size_t CommandWordIndex(const CLI::App& app, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            return i + 1;
        }
        if (a.size() < 2 || a[0] != '-') {
            return i;
        }
        if (a.find('=') != std::string::npos) {
            continue;
        }
        const CLI::Option* option = app.get_option_no_throw(a);
        if (option != nullptr && option->get_items_expected_min() > 0) {
            i += static_cast<size_t>(option->get_items_expected_min());
        }
    }
    return args.size();
}

int ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        // A check of an option hidden from the help names the option itself.
        std::string what = e.what();
        if (what.compare(0, 2, ": ") == 0) {
            what.erase(0, 2);
        }
        return UsageError(app, what, err);
    }
    // Help asked of a subcommand ("kavroctl login --help") is thrown by it, above; what is left
    // over here is a mistake.
    const std::vector<std::string> left = app.remaining();
    if (left.empty()) {
        return -1;
    }
    const std::string& first = left.front();
    const CLI::App* command = GivenCommand(app);
    if (first.size() > 1 && first[0] == '-') {
        return UsageError(app,
                          "unknown option '" + first + "'" +
                              (command != &app ? " for " + command->get_name() : std::string()),
                          err);
    }
    if (command == &app && !app.get_subcommands({}).empty()) {
        return UsageError(app, "unknown command '" + first + "'", err);
    }
    return UsageError(app,
                      "unexpected argument '" + first + "'" +
                          (command != &app ? " after " + command->get_name() : std::string()),
                      err);
}

}  // namespace kavro::tools
