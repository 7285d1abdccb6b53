// The command line of kavro-update-server, checked the way every tool of the project checks
// its own (tools/common/tool_cli.h): a usage error names the option and the value at fault,
// is printed as "kavro-update-server: <what>" with a pointer to --help, and ends the program
// with status 2; --help lists every option and, under its own heading, the faults of the
// version list, the package, the digest and the signature.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/kavro-update-server/update_server.h"

namespace kavro::update {

struct CUpdateServerCommand {
    UpdateServerOptions options;
    std::string strPortFile;  // --port-file, empty when not given
};

// Reads args (without the program name) into command. Returns -1 when the server is to run;
// otherwise the exit status, with the help printed on out or the usage error on err.
int ParseUpdateServerCommandLine(const std::vector<std::string>& args,
                                 CUpdateServerCommand* command, std::ostream& out,
                                 std::ostream& err);

}  // namespace kavro::update
