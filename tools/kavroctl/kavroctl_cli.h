// Command-line interface of kavroctl, separated from main() so that tests can drive it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace kavro::ctl {

// Where the defaults come from (tests give their own).
struct CCtlEnvironment {
    std::string strKavroHome;  // $KAVRO_HOME, may be empty
    std::string strHomeDir;    // $HOME
};
CCtlEnvironment CurrentCtlEnvironment();

}  // namespace kavro::ctl

// Runs kavroctl with args (without the program name); in is standard input (a token given
// with --token-file -). Returns the exit status: 0 the exchange (or the cipher operation)
// succeeded, whatever the result code; 1 it failed (the error text is written to err);
// 2 bad usage; 0 also after --help.
int RunKavroctl(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const kavro::ctl::CCtlEnvironment& env);
