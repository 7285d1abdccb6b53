// Which connections the simulator serves at once: a cap in all and a cap per peer address.
//
// A connection is "waiting" from its accept until its request has been read. When a cap is
// reached, a new connection takes the place of the oldest waiting connection of the same
// peer (or, for the overall cap, of any peer): idle and slow senders cannot lock out a client
// that sends its request at once. A new connection is refused only when every connection in
// its way is already being answered (or held by a fault).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kavro::sim {

// What the table can end to make room (a connection, ended on its own executor).
class Evictable {
  public:
    virtual ~Evictable() = default;
    virtual void Evict() = 0;
};

class AdmissionTable {
  public:
    AdmissionTable(size_t maxTotal, size_t maxPerPeer)
        : m_nMaxTotal(maxTotal), m_nMaxPerPeer(maxPerPeer) {}

    enum class Verdict { kAdmitted, kAdmittedInPlace, kRefused };
    struct Admission {
        Verdict verdict = Verdict::kRefused;
        uint64_t id = 0;                     // the new connection's ticket (when admitted)
        std::shared_ptr<Evictable> evicted;  // to be ended by the caller (kAdmittedInPlace)
        size_t peerCount = 0;                // connections of the peer, the new one included
    };

    Admission Admit(uint32_t peer, std::weak_ptr<Evictable> connection);
    // The request of ticket id has been read: it no longer gives way to newcomers.
    void MarkAnswering(uint64_t id);
    void Remove(uint64_t id);
    size_t Count() const;

  private:
    struct Entry {
        uint32_t peer;
        bool waiting;
        std::weak_ptr<Evictable> connection;
    };

    const size_t m_nMaxTotal;
    const size_t m_nMaxPerPeer;
    mutable std::mutex m_mutex;
    uint64_t m_nNextId = 1;                // guarded by m_mutex
    std::map<uint64_t, Entry> m_entries;   // guarded by m_mutex; in accept order
    std::map<uint32_t, size_t> m_perPeer;  // guarded by m_mutex
};

}  // namespace kavro::sim
