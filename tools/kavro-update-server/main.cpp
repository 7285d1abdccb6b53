// kavro-update-server: serves a version list and an application package from a folder over HTTP
// on 127.0.0.1, with optional faults, until it is interrupted.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/kavro-update-server/update_server.h"
#include "tools/kavro-update-server/update_server_cli.h"

int main(int argc, char** argv) {
    kavro::update::CUpdateServerCommand command;
    const int parsed = kavro::update::ParseUpdateServerCommandLine(
        std::vector<std::string>(argv + 1, argv + argc), &command, std::cout, std::cerr);
    if (parsed >= 0) {
        return parsed;
    }

    // Interrupts are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kavro::update::UpdateServer server(command.options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "kavro-update-server: %s\n", error.c_str());
        return 1;
    }
    if (!command.strPortFile.empty()) {
        const std::string part = command.strPortFile + ".part";
        std::ofstream(part) << server.Port() << "\n";
        std::rename(part.c_str(), command.strPortFile.c_str());
    }
    std::printf("kavro-update-server listening %s (version list %s, package %s)\n",
                server.BaseUrl().c_str(), server.VersionUrl().c_str(), server.PackageUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
