/*
 * Passes the arguments and standard streams to RunKavroctl and exits with its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/kavroctl/kavroctl_cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunKavroctl(args, std::cin, std::cout, std::cerr, kavro::ctl::CurrentCtlEnvironment());
}
