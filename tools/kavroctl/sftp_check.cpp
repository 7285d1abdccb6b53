/*
 * Tries out an upload server in the order an upload needs it: connect, handshake, host key, login,
 * SFTP, then writing and removing a small probe file. Each step prints a timed line through
 * CSteps, and the first failure ends the run with a verdict that says what it means. The order
 * matters, because the host key is compared before any credential is sent. The exit status is 0
 * for a passed check or the help text, 1 for a failed step and 2 for bad arguments or secrets.
 */
#include "tools/kavroctl/sftp_check.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ostream>

#include "foundation/config_file.h"
#include "foundation/time_limits.h"
#include "recording/host_fingerprint.h"
#include "recording/sftp_account.h"
#include "recording/sftp_connection.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage =
    "usage: kavroctl sftp-check [--connect-timeout S] [--timeout S] HOST PORT FOLDER "
    "SECRETS_FILE\n"
    "  HOST          dotted IPv4 address of the upload server\n"
    "  PORT          its SFTP port\n"
    "  FOLDER        upload folder prefix; the probe's name is appended without a separator\n"
    "  SECRETS_FILE  secrets file with sftp_user, sftp_password or sftp_private_key and\n"
    "                sftp_host_fingerprint (mode 0600)\n"
    "  --connect-timeout S  TCP connect limit (default 10)\n"
    "  --timeout S          limit of each SSH step (default 60)\n"
    "output (tab-separated): step NAME ok|fail MS DETAIL, fingerprint, verdict OK|FAIL TEXT\n";

constexpr const char* kProbeText = "kavro sftp-check probe\n";

// Times and prints the steps. Begin must be called before each step, since Report measures from
// the latest Begin; without it a step would be charged with the time of the one before. The steady
// clock keeps the figures right when the system time is changed. The stream is held by reference
// and must outlive this object.
class CSteps {
  public:
    explicit CSteps(std::ostream& out) : m_out(out) {}
    void Begin() { m_start = Clock::now(); }
    // Handing ok back lets a caller print the line and branch on the outcome in one condition.
    bool Report(const char* name, bool ok, const std::string& detail) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
        m_out << "step\t" << name << "\t" << (ok ? "ok" : "fail") << "\t" << ms << "\t" << detail
              << "\n";
        return ok;
    }

  private:
    std::ostream& m_out;
    Clock::time_point m_start = Clock::now();
};

// The return value is the exit status of the command, so callers return it directly.
int Verdict(std::ostream& out, bool ok, const std::string& text) {
    out << "verdict\t" << (ok ? "OK" : "FAIL") << "\t" << text << "\n";
    return ok ? 0 : 1;
}

// The whole text must be a number from 1 to 3600, so "10s" is refused. The empty text needs its
// own test, because strtol stops at its end as it does after a full number. A number too large for
// long is clamped by strtol and fails the range test. On failure *value keeps its old content.
bool ParseSeconds(const std::string& text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 1 || v > 3600) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

const char* SftpCheckUsage() {
    return kUsage;
}

// The port is narrowed to 16 bits for the connection, so a caller must have checked its range, as
// RunSftpCheckCommand does.
int RunSftpCheck(const SftpCheckRequest& request, std::ostream& out, std::ostream& err) {
    CConfigFile secrets;
    CSftpAccount account;
    std::string error;
    // The account is read before anything touches the network, so a mistake in the secrets file
    // ends with status 2 and no step lines. The second call is skipped when the first fails, which
    // leaves the first error in place.
    if (!secrets.LoadSecrets(request.strSecretsFile, &error) ||
        !ReadSftpAccount(secrets, request.strSecretsFile, &account, &error)) {
        err << "kavroctl: " << error << "\n";
        return 2;
    }
    // These limits are shared state outside this function, so they are set before the connection
    // is used and stay changed afterwards. The largest accepted timeout, 3600 seconds, gives
    // 3600000 ms and fits an int.
    TimeLimits().nSftpConnectSeconds = request.nConnectSeconds;
    TimeLimits().nSftpSessionMs = request.nTimeoutSeconds * 1000;
    const std::string where = request.strHost + ":" + std::to_string(request.nPort);

    CSteps steps(out);
    CSftpConnection connection;
    steps.Begin();
    // Each step runs before its line is built: the line shows the step's own error text.
    bool ok = connection.Connect(request.strHost, static_cast<uint16_t>(request.nPort));
    if (!steps.Report("connect", ok, ok ? where : connection.Error())) {
        return Verdict(out, false, "no TCP connection to " + where);
    }
    steps.Begin();
    int handshake = 0;
    ok = connection.Handshake(&handshake);
    if (!steps.Report("handshake", ok, ok ? "SSH" : connection.Error())) {
        // A non-empty AlgorithmRefusal sets a server with unsuitable algorithms apart from one
        // that does not complete a handshake for another reason.
        return Verdict(out, false,
                       connection.AlgorithmRefusal().empty()
                           ? "no SSH session with " + where
                           : "no SSH session with " + where +
                                 ": the server offers only algorithms this console refuses; "
                                 "nothing was sent");
    }
    // The fingerprint is printed before it is judged, so the reader has it in the output when the
    // pin is missing or differs.
    const std::string seen = connection.HostFingerprint();
    out << "fingerprint\t" << seen << "\n";
    steps.Begin();
    if (account.strHostFingerprint.empty()) {
        steps.Report("host-key", false, "no sftp_host_fingerprint in " + request.strSecretsFile);
        return Verdict(out, false,
                       "host key not pinned: confirm " + seen +
                           " with the server's operator, then set sftp_host_fingerprint; "
                           "nothing was sent");
    }
    // This test has to stay ahead of Authenticate: after it, a password would already have gone to
    // a server whose identity was not confirmed.
    if (!steps.Report("host-key", FingerprintMatches(account.strHostFingerprint, seen),
                      "pinned " + account.strHostFingerprint)) {
        return Verdict(out, false,
                       "host key mismatch: the server presented " + seen +
                           ", not the pinned key; no credential was sent");
    }
    steps.Begin();
    // This is wording for the step line. With both secrets set it names the key first and the
    // password second; Authenticate receives the whole account and does not see this text.
    const std::string method = account.strPrivateKey.empty() ? "password"
                               : account.strPassword.empty() ? "public key"
                                                             : "public key, then password";
    const CSftpConnection::EAuth auth = connection.Authenticate(account);
    ok = auth == CSftpConnection::EAuth::kOk;
    if (!steps.Report("authenticate", ok,
                      account.strUser + " by " + method + (ok ? "" : ": " + connection.Error()))) {
        // A timeout and a lost connection say nothing about the account, so they get their own
        // verdicts. Every other failure is reported as a refusal.
        switch (auth) {
            case CSftpConnection::EAuth::kTimedOut:
                return Verdict(out, false,
                               "the server did not answer the authentication of " +
                                   account.strUser + " in time");
            case CSftpConnection::EAuth::kConnectionLost:
                return Verdict(
                    out, false,
                    "the connection broke during the authentication of " + account.strUser);
            default:
                return Verdict(out, false, "the server refused the account " + account.strUser);
        }
    }
    steps.Begin();
    ok = connection.StartSftp();
    if (!steps.Report("sftp", ok, ok ? "subsystem" : connection.Error())) {
        return Verdict(out, false, "the server offers no SFTP service to " + account.strUser);
    }
    // The folder is a plain prefix: "/up/rec-" and process 42 give
    // "/up/rec-kavro-sftp-check-42.txt". The process number keeps two checks running at once on
    // one machine from using the same name.
    const std::string probe =
        request.strFolder + "kavro-sftp-check-" + std::to_string(::getpid()) + ".txt";
    steps.Begin();
    // This is the length without the terminating null, 23 bytes for the present text. The size
    // check below compares against it.
    const size_t probeSize = std::char_traits<char>::length(kProbeText);
    // The chain stops at the first failure, so nothing is written to a file that did not open.
    bool wrote = connection.OpenForWrite(probe) && connection.WriteBuffer(kProbeText, probeSize) &&
                 connection.CloseFile();
    // The -1 stands for no size known. It also picks the error text below: a size of 0 or more
    // means the server answered with a wrong length, otherwise the connection's own error is
    // shown.
    int64_t size = -1;
    wrote = wrote && connection.Stat(probe, &size);
    if (wrote && size != static_cast<int64_t>(probeSize)) {
        wrote = false;
    }
    if (!steps.Report("write", wrote,
                      probe + (wrote ? " (" + std::to_string(size) + " bytes, size checked)"
                                     : ": " + (size >= 0 ? "the server reports " +
                                                               std::to_string(size) + " bytes"
                                                         : connection.Error())))) {
        return Verdict(out, false, "recordings cannot be written under " + request.strFolder);
    }
    steps.Begin();
    // A probe that cannot be removed fails the check even though the write worked, and the verdict
    // names the file so that it can be found.
    ok = connection.Remove(probe);
    if (!steps.Report("remove", ok, ok ? probe : connection.Error())) {
        return Verdict(out, false, "the probe " + probe + " could not be removed");
    }
    return Verdict(out, true,
                   "recordings can be uploaded to " + where + " under " + request.strFolder);
}

int RunSftpCheckCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    SftpCheckRequest request;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        if (a == "--connect-timeout" || a == "--timeout") {
            int* target = a == "--timeout" ? &request.nTimeoutSeconds : &request.nConnectSeconds;
            // The test for a following word comes first, because args[i + 1] would otherwise be
            // read past the end.
            if (i + 1 >= args.size() || !ParseSeconds(args[i + 1], target)) {
                err << "kavroctl: " << a << " must be 1-3600 seconds\n" << kUsage;
                return 2;
            }
            // Steps over the value, which would otherwise be taken for a positional argument.
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "kavroctl: unknown option " << a << " for sftp-check\n" << kUsage;
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    // The four words are taken by position, so a missing one cannot be told from its neighbours
    // and the count must be exact.
    if (positional.size() != 4) {
        err << "kavroctl: sftp-check needs HOST PORT FOLDER SECRETS_FILE\n" << kUsage;
        return 2;
    }
    char* end = nullptr;
    const long port = std::strtol(positional[1].c_str(), &end, 10);
    // The same strict reading as for the seconds: "22x", an empty word and 65536 are all refused.
    if (positional[1].empty() || *end != '\0' || port < 1 || port > 65535) {
        err << "kavroctl: PORT must be 1-65535\n" << kUsage;
        return 2;
    }
    request.strHost = positional[0];
    request.nPort = static_cast<int>(port);
    request.strFolder = positional[2];
    request.strSecretsFile = positional[3];
    return RunSftpCheck(request, out, err);
}
