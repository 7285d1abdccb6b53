// Starting the Java host from the kavro-desk executable: the Java VM of the process, then the
// host activity class, whose static initialiser loads the console library (already mapped
// into this process, so Java and the executable share one copy) and starts the simulated
// phone. The calling thread stays attached to the VM: it becomes the console's UI thread.
#pragma once

#include <string>
#include <vector>

namespace kavro::desk {

// false with the reason when the VM cannot be created or the host class cannot be loaded
// (the Java exception is printed on stderr).
bool StartJavaHost(const std::vector<std::string>& jvmOptions, const std::string& hostClassPath,
                   std::string* error);

}  // namespace kavro::desk
