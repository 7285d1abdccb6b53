// The desktop host (a real JVM inside this process) that plays the phone: created once per
// process, since a JVM cannot be created twice. Its static initialiser loads kavro_native, the
// library this program is linked to, so the console the host calls is the one the driver plays.
//
// Threads: Start on the main thread (which becomes the UI thread of the console); Control from
// any thread.
#pragma once

#include <string>

namespace kavro::agentday {

class CDayHost {
  public:
    // Creates the JVM with the host's data folder below folder (made private); false with the
    // reason when the JVM or the host class cannot be started. A second call does nothing.
    static bool Start(const std::string& folder, std::string* error);
    static bool Started();

    // One control command of the host (kr.kavro.desk.Control.execute); its reply line.
    static std::string Control(const std::string& line);
    // The host's data folder and its journal.
    static const std::string& DataDir();
    static std::string JournalPath();
};

}  // namespace kavro::agentday
