// One kavroctl subcommand: it defines its arguments on the command line, which bind to storage
// it owns, and runs once the whole line has been read and checked.
//
// Adding a subcommand is a class like the ones of kavroctl_exchange.cpp and one line in the
// list of kavroctl_cli.cpp (MakeCommands).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config_file.h"
#include "tools/common/tool_cli.h"

namespace kavro::ctl {

// What the options before (or around) the subcommand give every command.
struct CCtlContext {
    std::string strServer;  // dotted IPv4, empty when none was given
    int nPort = 7108;
    std::string strLogDir;        // the application log folder, empty for none
    CConfigFile secrets;          // the secrets file, when one was read (empty otherwise)
    std::istream* pIn = nullptr;  // standard input (tokens given with --token-file -)
    bool bShowToken = false;      // --show-token: the session token shown, not masked
};

class CCtlCommand {
  public:
    virtual ~CCtlCommand() = default;
    // Adds the subcommand to app.
    virtual CLI::App* Define(CLI::App& app) = 0;
    // The command keys the cipher with the protocol key (all of the KAVRO exchanges do).
    virtual bool NeedsProtocolKey() const { return true; }
    // The command talks to the KAVRO server (--server is required).
    virtual bool NeedsServer() const { return true; }
    // Runs it: 0 done, 1 the exchange failed (the reason on err), 2 bad usage.
    virtual int Run(const CCtlContext& context, std::ostream& out, std::ostream& err) = 0;
    // A command that reads its own arguments and help (sftp-check, recordings) is handed every
    // word after its name as it stands, instead of being parsed with the others.
    virtual bool TakesOwnArguments() const { return false; }
    virtual int RunOwnArguments(const std::vector<std::string>& /*words*/, std::ostream& /*out*/,
                                std::ostream& /*err*/) {
        return 2;
    }
};

std::unique_ptr<CCtlCommand> MakeEncryptCommand();
std::unique_ptr<CCtlCommand> MakeDecryptCommand();
std::unique_ptr<CCtlCommand> MakeLoginCommand();
std::unique_ptr<CCtlCommand> MakeLogoutCommand();
std::unique_ptr<CCtlCommand> MakeRequestCommand();
std::unique_ptr<CCtlCommand> MakeSftpCheckCommand();
std::unique_ptr<CCtlCommand> MakeRecordingsCommand();

// The request types of "request TYPE": 1-15, or their work codes 1003-1017. 0 for anything
// else.
int RequestTypeOf(const std::string& text);
// One line per request type (type, work code, what it asks, the parameters it sends), for
// the help.
std::string RequestTypeTable();
// The description of one request type, for "help TYPE".
std::string RequestTypeHelp(int type);

}  // namespace kavro::ctl
