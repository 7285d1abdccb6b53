// One sweep pass in a process of its own, for the crash tests: the folders, the server and the
// point at which the process kills itself come from the environment.
//   KAVRO_CRASH_ROOT  folder holding txt/, rec/, m4a/, err/ and log/
//   KAVRO_CRASH_PORT, KAVRO_CRASH_USER, KAVRO_CRASH_PASSWORD, KAVRO_CRASH_FINGERPRINT
//   KAVRO_CRASH_AT    the point of the pass (sweep_host.h) where SIGKILL hits; empty: none
// Exit status 0 after a whole pass.
#include <csignal>
#include <cstdlib>
#include <string>

#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"
#include "recording/sweep_timings.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int main() {
    const std::string root = Env("KAVRO_CRASH_ROOT");
    if (root.empty()) {
        return 2;
    }
    g_strAutoRecordTxtDir.Set(root + "/txt");
    g_strAutoRecordDir.Set(root + "/rec");
    g_strM4aDir.Set(root + "/m4a");
    g_strErrTxtDir.Set(root + "/err");
    g_strLogDir.Set(root + "/log");
    g_strPhoneNumber.Set("01000000000");
    g_strServerFTPDir.Set("/");
    g_nFTPServerPort = static_cast<uint16_t>(std::atoi(Env("KAVRO_CRASH_PORT").c_str()));
    CSftpAccount account;
    account.strUser = Env("KAVRO_CRASH_USER");
    account.strPassword = Env("KAVRO_CRASH_PASSWORD");
    account.strHostFingerprint = Env("KAVRO_CRASH_FINGERPRINT");
    SetSftpAccount(account);
    TimeLimits().nSftpConnectSeconds = 2;
    TimeLimits().nSftpSessionMs = 20000;
    kavro::recording::SweepTimings().nUploadPauseMs = 0;

    static const std::string killAt = Env("KAVRO_CRASH_AT");
    kavro::recording::CSweepHost host;
    host.IsWifi = [] { return true; };
    host.GetCallLog = [](const std::string&, const std::string&, int) { return 30; };
    host.Checkpoint = [](const char* point) {
        if (killAt == point) {
            std::raise(SIGKILL);
        }
    };
    kavro::recording::SweepHost().Install(host);

    g_bStorageThread = true;
    SFTPClient client;
    kavro::recording::CSweepPass(client).Run(kavro::recording::RecordCounterGeneration());
    return 0;
}
