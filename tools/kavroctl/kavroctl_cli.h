// Command-line interface of kavroctl, separated from main() so that tests can drive it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs kavroctl with args (without the program name). Returns the exit status:
// 0 the exchange (or the cipher operation) succeeded, whatever the result code;
// 1 it failed (the error text is written to err); 2 bad usage.
int RunKavroctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
