// Which connections the simulator serves at once: a cap in all and a cap per peer address.
//
// A connection is "waiting" from its accept until its request has been read. When a cap is
// reached, a new connection takes the place of the oldest waiting connection of the same
// peer (or, for the overall cap, of any peer): idle and slow senders cannot lock out a client
// that sends its request at once. A new connection is refused only when every connection in
// its way is already being answered (or held by a fault).
//
// The table is split into shards, one per event loop, so that the loops do not queue for one
// lock at every connection (three visits each: admit, mark answering, remove). A shard holds
// the connections its loop admitted, under a lock of its own that only that loop takes as a
// rule. While fewer connections are open than either cap, no cap can be in the way and an
// admission touches only its shard and the count of all connections (an atomic). Otherwise
// the admission takes every shard's lock (in shard order, under the table's lock) and decides
// as a single table would: the order of admission across shards is kept by a sequence number.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kavro::sim {

// What the table can end to make room (a connection, ended on its own executor).
class Evictable {
  public:
    virtual ~Evictable() = default;
    virtual void Evict() = 0;
};

class AdmissionTable {
  public:
    // shards: the event loops that admit connections (each admits into its own shard).
    AdmissionTable(size_t maxTotal, size_t maxPerPeer, size_t shards = 1);

    enum class Verdict { kAdmitted, kAdmittedInPlace, kRefused };
    struct Admission {
        Verdict verdict = Verdict::kRefused;
        uint64_t id = 0;                     // the new connection's ticket (when admitted)
        std::shared_ptr<Evictable> evicted;  // to be ended by the caller (kAdmittedInPlace)
        size_t peerCount = 0;                // connections of the peer (when refused)
    };

    Admission Admit(uint32_t peer, std::weak_ptr<Evictable> connection, size_t shard = 0);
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
    // One loop's connections; a ticket names its shard in its top bits. A cache line of its
    // own: the loops lock their shards all the time, and must not invalidate each other's.
    struct alignas(64) Shard {
        std::mutex mutex;
        std::map<uint64_t, Entry> entries;   // guarded by mutex; by sequence (admission order)
        std::map<uint32_t, size_t> perPeer;  // guarded by mutex; this shard's count per peer
    };
    static constexpr int kShardShift = 48;  // below: the sequence number of the admission

    Shard& ShardOf(uint64_t id) const;
    // Admits into shard with every shard locked: as one table would decide.
    Admission AdmitLocked(uint32_t peer, std::weak_ptr<Evictable> connection, size_t shard);
    static void Insert(Shard& shard, uint64_t id, uint32_t peer,
                       std::weak_ptr<Evictable> connection);
    static void Erase(Shard& shard, std::map<uint64_t, Entry>::iterator it);

    const size_t m_nMaxTotal;
    const size_t m_nMaxPerPeer;
    // Below this many connections open, neither cap can be reached by one more.
    const size_t m_nFreeBelow;
    std::mutex m_fullMutex;  // taken before the shards' locks when a cap may be in the way
    std::vector<std::unique_ptr<Shard>> m_shards;  // fixed at construction
    // Connections in the table: raised in the shortcut only while below m_nFreeBelow (so
    // never past a cap), otherwise only with every shard locked; lowered by Remove. Both
    // counters change at every admission: one cache line for the two, apart from the rest
    // (the alignment also rounds the table up to whole lines).
    alignas(64) std::atomic<size_t> m_nOpen{0};
    std::atomic<uint64_t> m_nNextSequence{1};
};

}  // namespace kavro::sim
