#include "tools/common/tool_cli.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace kavro::tools {

// inet_pton takes only the full form with four decimal parts, so "127.1" and host names are
// refused.
bool IsDottedIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool ParseWholeNumber(const std::string& text, long lo, long hi, long* value) {
    // Only digits pass, so signs, blanks and an empty text are refused before stol could throw on
    // them. Ten digits are at most 9999999999, which fits a 64-bit long. Leading zeros are
    // allowed: "007" gives 7. On failure *value is left as it was.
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
            // For CLI11 an empty string means the value is accepted; any other string is the error
            // message.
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

// The option named NAME ("--headless") of app or any of its subcommands.
const CLI::Option* FindOption(const CLI::App& app, const std::string& name) {
    if (const CLI::Option* option = app.get_option_no_throw(name)) {
        return option;
    }
    for (const CLI::App* sub : app.get_subcommands({})) {
        if (const CLI::Option* option = FindOption(*sub, name)) {
            return option;
        }
    }
    return nullptr;
}

// CLI11 reads the value given to a flag ("--headless=x") with a conversion that throws
// std::invalid_argument or std::out_of_range instead of its own parse error; the text of such a
// failure names the first flag whose value it cannot read.
std::string UnreadFlagValue(const CLI::App& app, const std::vector<std::string>& args,
                            const std::string& what) {
    for (const std::string& a : args) {
        if (a == "--") {
            break;
        }
        const size_t equals = a.find('=');
        if (a.size() < 3 || a.compare(0, 2, "--") != 0 || equals == std::string::npos) {
            continue;
        }
        const std::string name = a.substr(0, equals);
        const std::string value = a.substr(equals + 1);
        const CLI::Option* option = FindOption(app, name);
        if (option == nullptr || option->get_items_expected_max() != 0) {
            continue;
        }
        try {
            (void)CLI::detail::to_flag_value(value);
        } catch (const std::exception&) {
            return name + " is a switch: '" + value +
                   "' is none of true, false, yes, no, on, off or a number";
        }
    }
    return "cannot read the arguments (" + what + ")";
}

}  // namespace

// Finds the first word that is neither an option nor an option's value. With --port taking one
// value, "--port 80 login" gives 2: the index skips 80 and the loop moves on to login. Without
// such a word the result is args.size(), also when the last option lacks its value, so callers
// must check it before indexing.
size_t CommandWordIndex(const CLI::App& app, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            return i + 1;
        }
        if (a.size() < 2 || a[0] != '-') {
            return i;
        }
        // An option written as --port=80 carries its value with it, so the next argument must not
        // be skipped.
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

namespace {

class CToolFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::string usage = CLI::Formatter::make_usage(app, name);
        // Replaces the first occurrence only and leaves the usage alone when the text is not
        // found.
        const auto replace = [&usage](const std::string& from, const std::string& to) {
            const size_t at = usage.find(from);
            if (at != std::string::npos) {
                usage.replace(at, from.size(), to);
            }
        };
        replace("Usage:", "usage:");
        replace("[OPTIONS]", "[options]");
        replace("[SUBCOMMAND]", "COMMAND");
        return usage;
    }
};

// "--port: 1 required TEXT missing" (an option at the end of the line without its value) as
// "--port needs a value".
std::string Reworded(const std::string& what) {
    const size_t colon = what.find(": ");
    const std::string tail = " missing";
    if (colon == std::string::npos || what.size() < tail.size() ||
        what.compare(what.size() - tail.size(), tail.size(), tail) != 0) {
        return what;
    }
    const std::string name = what.substr(0, colon);
    // atoi stops at the first character that is not a digit, so "1 required TEXT missing" gives 1.
    // Text without a number gives 0, and the message then stays as it was.
    const int count = std::atoi(what.c_str() + colon + 2);
    if (name.empty() || name[0] != '-' || count < 1) {
        return what;
    }
    return name + (count == 1 ? " needs a value" : " needs " + std::to_string(count) + " values");
}

}  // namespace

void UseToolFormatter(CLI::App& app) {
    app.formatter(std::make_shared<CToolFormatter>());
}

EParsed ParseArguments(CLI::App& app, const std::vector<std::string>& args, std::string* text) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Help asked of a subcommand ("kavroctl login --help") is that subcommand's.
        *text = app.help();
        return EParsed::kHelp;
    } catch (const CLI::CallForAllHelp&) {
        *text = app.help("", CLI::AppFormatMode::All);
        return EParsed::kHelp;
    } catch (const CLI::ParseError& e) {
        // A check of an option hidden from the help names the option itself.
        std::string what = e.what();
        if (what.compare(0, 2, ": ") == 0) {
            what.erase(0, 2);
        }
        *text = Reworded(what);
        return EParsed::kError;
    } catch (const std::exception& e) {
        *text = UnreadFlagValue(app, args, e.what());
        return EParsed::kError;
    }
    // What is left over is a mistake.
    const std::vector<std::string> left = app.remaining();
    if (left.empty()) {
        return EParsed::kGo;
    }
    const std::string& first = left.front();
    const CLI::App* command = GivenCommand(app);
    if (first.size() > 1 && first[0] == '-') {
        *text = "unknown argument '" + first + "'" +
                (command != &app ? " for " + command->get_name() : std::string());
    } else if (command == &app && !app.get_subcommands({}).empty()) {
        *text = "unknown command '" + first + "'";
    } else {
        *text = "unexpected argument '" + first + "'" +
                (command != &app ? " after " + command->get_name() : std::string());
    }
    return EParsed::kError;
}

// Returns -1 when the tool should go on, and otherwise the exit code to end with: 0 after help on
// out, kExitUsage after a mistake on err.
int ParseCommandLine(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
    std::string text;
    switch (ParseArguments(app, args, &text)) {
        case EParsed::kGo:
            return -1;
        case EParsed::kHelp:
            out << text;
            return 0;
        case EParsed::kError:
            break;
    }
    return UsageError(app, text, err);
}

}  // namespace kavro::tools
