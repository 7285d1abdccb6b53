#include "recording/ssh_library.h"

#include <libssh2.h>

#include <mutex>

int EnsureSshLibrary() {
    static std::once_flag once;
    static int result = 0;  // written once under `once`, read-only afterwards
    std::call_once(once, [] { result = libssh2_init(0); });
    return result;
}
