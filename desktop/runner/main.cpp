// kavro-desk: the console on a desktop, with the Java substitute host over real JNI, in a
// window or headless, optionally driven by a scenario script. See desktop/runner/README.md.
//
// This executable only starts the Java VM; everything else is in the console library it is
// linked to (kavro_native), which is the same library the host loads.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/runner/desk_run.h"
#include "desktop/runner/jvm_launch.h"

// Sanitizer settings of a program with a JVM inside: desktop/runner/jvm_sanitizer_options.cpp.

namespace {

// The Java host names files (Korean recording names) in the locale's charset.
void UseUtf8Locale() {
    const char* all = std::getenv("LC_ALL");
    if (all == nullptr ||
        (std::strstr(all, "UTF-8") == nullptr && std::strstr(all, "utf8") == nullptr)) {
        setenv("LC_ALL", "C.UTF-8", 1);
    }
}

// glibc raises its mmap threshold to the size of any mapped block that is freed, and its trim
// threshold to twice that, for the rest of the process. One start-up free of a few megabytes
// (SDL's first window surface, a long scenario's text) then lets every malloc arena keep
// megabytes of freed memory resident all day: the JIT compiler threads' arenas of the JVM
// grew by megabytes over a working day so. Fixing the threshold at glibc's own default turns
// that raise off; blocks from 128 KiB up are mapped and unmapped on their own as at the start.
// A phone's allocator has no such rule; this is the desktop's.
void KeepMallocThresholds() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
    KeepMallocThresholds();
    kavro::desk::CDeskEnvironment env = kavro::desk::CurrentEnvironment();
    env.strJar = KAVRO_DESK_JAR;
    env.strNativeLibrary = KAVRO_DESK_NATIVE_LIB;
    kavro::desk::CDeskRun run;
    const int prepared =
        kavro::desk::PrepareDesk(std::vector<std::string>(argv + 1, argv + argc), env, &run);
    if (prepared >= 0) {
        return prepared;
    }

    UseUtf8Locale();
    std::string error;
    if (!kavro::desk::StartJavaHost(kavro::desk::JvmOptions(run.options), KAVRO_HOST_CLASS,
                                    &error)) {
        std::fprintf(stderr, "kavro-desk: %s\n", error.c_str());
        return kavro::desk::kExitStartFailed;
    }
    const int status = kavro::desk::RunDesk(run);
    // The VM's daemon threads (the simulated phone, its timers) and the console's detached
    // workers keep running to the very end and may still be inside the console library;
    // running the static destructors under them would pull their state away. The process ends
    // without them once everything is written.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
