#include "tools/kavro-sim/admission.h"

#include <algorithm>

namespace kavro::sim {

AdmissionTable::AdmissionTable(size_t maxTotal, size_t maxPerPeer, size_t shards)
    : m_nMaxTotal(maxTotal),
      m_nMaxPerPeer(maxPerPeer),
      m_nFreeBelow(std::min(maxTotal, maxPerPeer)) {
    for (size_t i = 0; i < std::max<size_t>(1, shards); ++i) {
        m_shards.push_back(std::make_unique<Shard>());
    }
}

AdmissionTable::Shard& AdmissionTable::ShardOf(uint64_t id) const {
    return *m_shards[std::min<size_t>(id >> kShardShift, m_shards.size() - 1)];
}

void AdmissionTable::Insert(Shard& shard, uint64_t id, uint32_t peer,
                            std::weak_ptr<Evictable> connection) {
    shard.entries.emplace(id, Entry{peer, true, std::move(connection)});
    ++shard.perPeer[peer];
}

void AdmissionTable::Erase(Shard& shard, std::map<uint64_t, Entry>::iterator it) {
    auto peer = shard.perPeer.find(it->second.peer);
    if (peer != shard.perPeer.end() && --peer->second == 0) {
        shard.perPeer.erase(peer);
    }
    shard.entries.erase(it);
}

AdmissionTable::Admission AdmissionTable::Admit(uint32_t peer, std::weak_ptr<Evictable> connection,
                                                size_t shard) {
    shard = std::min(shard, m_shards.size() - 1);
    {
        // Fewer connections than either cap: this one is admitted whoever else is open.
        Shard& own = *m_shards[shard];
        std::lock_guard<std::mutex> lock(own.mutex);
        size_t open = m_nOpen.load();
        while (open < m_nFreeBelow) {
            if (m_nOpen.compare_exchange_weak(open, open + 1)) {
                Admission result;
                result.verdict = Verdict::kAdmitted;
                result.id =
                    (static_cast<uint64_t>(shard) << kShardShift) | m_nNextSequence.fetch_add(1);
                Insert(own, result.id, peer, std::move(connection));
                return result;
            }
        }
    }
    std::lock_guard<std::mutex> full(m_fullMutex);
    std::vector<std::unique_lock<std::mutex>> locks;
    locks.reserve(m_shards.size());
    for (auto& s : m_shards) {
        locks.emplace_back(s->mutex);
    }
    return AdmitLocked(peer, std::move(connection), shard);
}

AdmissionTable::Admission AdmissionTable::AdmitLocked(uint32_t peer,
                                                      std::weak_ptr<Evictable> connection,
                                                      size_t shard) {
    Admission result;
    size_t ofPeer = 0;
    for (auto& s : m_shards) {
        auto it = s->perPeer.find(peer);
        ofPeer += it != s->perPeer.end() ? it->second : 0;
    }
    const bool peerFull = ofPeer >= m_nMaxPerPeer;
    const bool allFull = m_nOpen.load() >= m_nMaxTotal;
    if (peerFull || allFull) {
        // Make room: the oldest connection still waiting for its request gives way.
        Shard* victimShard = nullptr;
        std::map<uint64_t, Entry>::iterator victim;
        uint64_t victimSequence = 0;
        for (auto& s : m_shards) {
            for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
                const uint64_t sequence = it->first & ((uint64_t{1} << kShardShift) - 1);
                if (victimShard != nullptr && sequence > victimSequence) {
                    break;  // the shard's entries are in order: none older follows
                }
                if (it->second.waiting && (!peerFull || it->second.peer == peer)) {
                    victimShard = s.get();
                    victim = it;
                    victimSequence = sequence;
                    break;
                }
            }
        }
        if (victimShard == nullptr) {
            result.peerCount = ofPeer;
            return result;
        }
        result.evicted = victim->second.connection.lock();
        ofPeer -= victim->second.peer == peer ? 1 : 0;
        Erase(*victimShard, victim);
        m_nOpen.fetch_sub(1);
        result.verdict = Verdict::kAdmittedInPlace;
    } else {
        result.verdict = Verdict::kAdmitted;
    }
    result.id = (static_cast<uint64_t>(shard) << kShardShift) | m_nNextSequence.fetch_add(1);
    Insert(*m_shards[shard], result.id, peer, std::move(connection));
    m_nOpen.fetch_add(1);
    result.peerCount = ofPeer + 1;
    return result;
}

void AdmissionTable::MarkAnswering(uint64_t id) {
    Shard& shard = ShardOf(id);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.entries.find(id);
    if (it != shard.entries.end()) {
        it->second.waiting = false;
    }
}

void AdmissionTable::Remove(uint64_t id) {
    Shard& shard = ShardOf(id);
    std::lock_guard<std::mutex> lock(shard.mutex);
    auto it = shard.entries.find(id);
    if (it == shard.entries.end()) {
        return;  // already given way to a newcomer
    }
    Erase(shard, it);
    m_nOpen.fetch_sub(1);
}

size_t AdmissionTable::Count() const {
    return m_nOpen.load();
}

}  // namespace kavro::sim
