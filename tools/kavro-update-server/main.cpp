// kavro-update-server: serves a version list and an application package from a folder over HTTP
// on 127.0.0.1, with optional faults, until it is interrupted.
#include <signal.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/kavro-update-server/update_server.h"

// Returns 2 for a fault name that ParseFault does not know, 1 when the server cannot start, and 0
// once a signal has ended the wait; CLI11_PARSE returns with CLI11's own code on a bad option or
// --help.
int main(int argc, char** argv) {
    CLI::App app{
        "kavro-update-server: serves <folder>/version.htm and the application package of the "
        "folder over HTTP on 127.0.0.1 (see tools/kavro-update-server/README.md)"};
    kavro::update::UpdateServerOptions options;
    std::string versionFault = "none";
    std::string packageFault = "none";
    std::string portFile;
    bool noDigest = false;
    app.add_option("--folder", options.strFolder, "folder holding version.htm and the package")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--port", options.nPort, "port on 127.0.0.1 (0: any free port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--version-path", options.strVersionPath, "path of the version list");
    app.add_option("--package-path", options.strPackagePath, "path of the package");
    const std::string faults = "none, 404, stall, cut, trickle, no-length, wrong-digest";
    app.add_option("--version-fault", versionFault, "fault of the version list: " + faults);
    app.add_option("--package-fault", packageFault, "fault of the package: " + faults);
    app.add_flag("--no-digest", noDigest, "publish no <package>.sha256");
    app.add_option("--port-file", portFile, "write the port there once listening");
    CLI11_PARSE(app, argc, argv);

    // The default "none" goes through the same lookup as a given name, and ParseFault writes the
    // option only on a match.
    if (!kavro::update::ParseFault(versionFault, &options.versionFault)) {
        std::fprintf(stderr, "kavro-update-server: --version-fault: unknown fault '%s' (%s)\n",
                     versionFault.c_str(), faults.c_str());
        return 2;
    }
    if (!kavro::update::ParseFault(packageFault, &options.packageFault)) {
        std::fprintf(stderr, "kavro-update-server: --package-fault: unknown fault '%s' (%s)\n",
                     packageFault.c_str(), faults.c_str());
        return 2;
    }
    options.bPublishDigest = !noDigest;

    // Interrupts are taken by sigwait below, on this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This has to come before Start: new threads inherit the signal mask, so the server's threads
    // block both signals too. With an unblocked thread around, SIGINT could take its default
    // action and end the process before Stop runs.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kavro::update::UpdateServer server(options);
    std::string error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "kavro-update-server: %s\n", error.c_str());
        return 1;
    }
    if (!portFile.empty()) {
        // Whoever polls for the port file sees either no new file or a complete one, as the rename
        // puts it in place in one step. The temporary stream is destroyed at the end of its
        // statement, which flushes and closes the file before the rename.
        const std::string part = portFile + ".part";
        std::ofstream(part) << server.Port() << "\n";
        std::rename(part.c_str(), portFile.c_str());
    }
    std::printf("kavro-update-server listening %s (version list %s, package %s)\n",
                server.BaseUrl().c_str(), server.VersionUrl().c_str(), server.PackageUrl().c_str());
    // Into a pipe or file stdout is fully buffered, so without the flush the line would stay
    // unseen while sigwait blocks.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
