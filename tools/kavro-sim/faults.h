// Fault modes for tests: per work code, how the simulator misbehaves instead of answering
// normally. Set at start-up (--fault CODE:MODE[:ARG]) and through the control port.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavro::sim {

enum class FaultMode {
    kResult,    // answer with the result code ARG (and its message) and nothing else
    kDelay,     // wait ARG milliseconds, then answer normally
    kSilent,    // read the request, never answer; the connection stays open
    kKeepOpen,  // answer normally but keep the connection open afterwards
    kSplit,     // answer in ARG TCP segments (default 3) with short pauses between them
    kPartial,   // send the first ARG characters of the reply (default half), then close
    kClose,     // read the request and close without answering
    kBadHex,    // answer with text that is not uppercase hexadecimal
    kWrongKey,  // answer encrypted with a different key
};

struct Fault {
    FaultMode mode = FaultMode::kResult;
    std::string arg;  // as given ("" when the mode takes none or uses its default)
    long number = 0;  // ARG as a number where the mode takes one
};

// "CODE:MODE[:ARG]" as on the command line.
bool ParseFaultSpec(const std::string& spec, std::string* code, Fault* fault, std::string* error);
// The words of a control command "fault CODE MODE [ARG]".
bool ParseFaultWords(const std::string& code, const std::string& mode, const std::string& arg,
                     Fault* fault, std::string* error);

// "MODE" or "MODE ARG".
std::string DescribeFault(const Fault& fault);

// The table of active faults; "*" stands for every work code that has no fault of its own.
class FaultTable {
  public:
    void Set(const std::string& code, const Fault& fault);
    bool Clear(const std::string& code);
    void ClearAll();
    std::optional<Fault> Find(const std::string& code) const;
    std::vector<std::pair<std::string, Fault>> List() const;

  private:
    mutable std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;  // guarded by m_mutex
    // How many faults m_faults holds; written under m_mutex. Every request looks its code up,
    // and without faults (the rule) the lookup does not take the lock the loops share.
    std::atomic<size_t> m_nFaults{0};
};

}  // namespace kavro::sim
