// One kavro-desk run, in the two halves around the start of the Java host.
//
// The executable (main.cpp) reads the command line with PrepareDesk, which also reads the
// scenario script and the protocol key, so that a bad option, script line or key is refused
// before anything starts. It then creates the Java VM and loads the host activity class, which
// loads this library and starts the simulated phone, as the phone's host does. RunDesk then
// makes the calling thread the UI thread: it creates the application object, the renderer and
// the main scene, and runs the Director's frame loop (with the scenario between frames) until
// the console, the window, the scenario or a signal ends it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/runner/desk_options.h"
#include "desktop/scenario/scenario_script.h"
#include "foundation/config_file.h"

namespace kavro::desk {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitScenarioFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitStartFailed = 3;

struct CDeskRun {
    CDeskOptions options;
    std::optional<CScenario> scenario;
    // The secrets file's values other than the protocol key (the recording server's account
    // sftp_user, sftp_password, sftp_host_fingerprint, sftp_private_key; the update hosts),
    // empty without a secrets file. UI thread, read-only once the run has started.
    CConfigFile secrets;
};

// Reads options, configuration, scenario, secrets file and protocol key (which keys the server
// environment). Returns -1 when the run can go on; otherwise the exit status, with the usage
// or the error already printed.
int PrepareDesk(const std::vector<std::string>& args, const CDeskEnvironment& env, CDeskRun* run);

// Runs the console on the calling thread, which becomes the UI thread; the JVM with the desktop
// host must be up. Returns the exit status.
int RunDesk(CDeskRun& run);

}  // namespace kavro::desk
