// The journal: one JSON object per line for every request the simulator served.
//
// Fields: "time" (local, milliseconds), "peer", "code", "request" (the decrypted "&"-pieces,
// or null when the request could not be decrypted), "result", "reply" (the reply's fields,
// or null when none was sent), "fault" (the fault mode applied, or null) and "note".
// Secrets are masked before anything is written: the login password, every session token
// (logout and work requests, and the login reply) and the SFTP password of the login reply.
#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavro::sim {

struct JournalEntry {
    std::string time;
    std::string peer;
    std::string code;
    std::optional<std::vector<std::string>> request;  // pieces as received (unmasked)
    std::string result;
    std::optional<std::vector<std::string>> reply;  // fields as sent (unmasked)
    std::string fault;
    std::string note;
};

// Masks the secrets of a request's pieces and of a reply's fields in place.
void MaskRequest(const std::string& code, std::vector<std::string>* pieces);
void MaskReply(const std::string& code, std::vector<std::string>* fields);

// The JSON line of an entry (secrets masked).
std::string JournalLine(const JournalEntry& entry);

class Journal {
  public:
    static constexpr size_t kKeep = 1000;  // entries kept in memory for the control port

    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Appends to path (created with mode 0600, in folders created 0700, when missing).
    bool Open(const std::string& path, std::string* error);
    void Record(const JournalEntry& entry);
    // The last n lines (all kept when n is 0), oldest first.
    std::vector<std::string> Recent(size_t n) const;
    void ClearRecent();

  private:
    mutable std::mutex m_mutex;
    FILE* m_file = nullptr;  // guarded by m_mutex
    // The lines kept, a ring of kKeep: the newest at m_nNext - 1, m_nKept of them. Guarded by
    // m_mutex; a new line is swapped in, so the lock is held for no allocation.
    std::vector<std::string> m_recent = std::vector<std::string>(kKeep);
    size_t m_nNext = 0;
    size_t m_nKept = 0;
};

}  // namespace kavro::sim
