// kavroctl sftp-check: what IT staff run when recordings do not arrive. Connects to the upload
// server, prints its host key fingerprint (so it can be pinned), checks it against the secrets
// file's sftp_host_fingerprint, authenticates, writes and removes a small probe file under the
// upload folder, and prints each step with its time and a verdict. No credential is sent to a
// server whose host key is not the pinned one.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct SftpCheckRequest {
    std::string strHost;         // dotted IPv4 address of the upload server
    int nPort = 22;              // its SFTP port (the login reply's upload port)
    std::string strFolder;       // the upload folder prefix, as the login reply gives it: the
                                 // probe's name is appended without a separator
    std::string strSecretsFile;  // secrets file with the sftp_* keys (owner-only)
    int nConnectSeconds = 10;    // TCP connect limit
    int nTimeoutSeconds = 60;    // limit of each blocking SSH step
};

// Runs the check. Output, one step a line, tab-separated:
//   step NAME ok|fail MILLISECONDS DETAIL
//   fingerprint SHA256:...
//   verdict OK|FAIL TEXT
// Returns 0 when every step passed, 1 when one failed (the verdict says which), 2 when the
// secrets file cannot be used.
int RunSftpCheck(const SftpCheckRequest& request, std::ostream& out, std::ostream& err);

// The command line after "sftp-check":
//   [--connect-timeout S] [--timeout S] HOST PORT FOLDER SECRETS_FILE
// Returns RunSftpCheck's status, or 2 with the usage on err for bad arguments.
int RunSftpCheckCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage text of the command.
const char* SftpCheckUsage();
