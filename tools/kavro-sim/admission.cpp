/*
 * Keeps the live connections and a count for each peer in step under one mutex. Admit hands out a
 * ticket, MarkAnswering shields its entry from newcomers and Remove gives the place back. An
 * evicted connection is returned to the caller, not ended here, so no foreign code runs under the
 * lock.
 */
#include "tools/kavro-sim/admission.h"

namespace kavro::sim {

AdmissionTable::Admission AdmissionTable::Admit(uint32_t peer,
                                                std::weak_ptr<Evictable> connection) {
    Admission result;
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t& ofPeer = m_perPeer[peer];
    const bool peerFull = ofPeer >= m_nMaxPerPeer;
    const bool allFull = m_entries.size() >= m_nMaxTotal;
    if (peerFull || allFull) {
        // Make room: the oldest connection still waiting for its request gives way.
        auto victim = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // Tickets only grow, so the map's order puts the oldest first. When the peer is full,
            // only one of its own entries will do, even if the table is full too: removing it
            // lowers both counts.
            if (it->second.waiting && (!peerFull || it->second.peer == peer)) {
                victim = it;
                break;
            }
        }
        if (victim == m_entries.end()) {
            result.peerCount = ofPeer;
            if (ofPeer == 0) {
                m_perPeer.erase(peer);
            }
            return result;
        }
        result.evicted = victim->second.connection.lock();
        const uint32_t victimPeer = victim->second.peer;
        m_entries.erase(victim);
        // The newcomer's own count may pass through zero (1, 0, 1 with a cap of one); it is kept
        // because it is raised again below.
        if (--m_perPeer[victimPeer] == 0 && victimPeer != peer) {
            m_perPeer.erase(victimPeer);
        }
        result.verdict = Verdict::kAdmittedInPlace;
    } else {
        result.verdict = Verdict::kAdmitted;
    }
    result.id = m_nNextId++;
    m_entries.emplace(result.id, Entry{peer, true, std::move(connection)});
    result.peerCount = ++m_perPeer[peer];
    return result;
}

void AdmissionTable::MarkAnswering(uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it != m_entries.end()) {
        it->second.waiting = false;
    }
}

void AdmissionTable::Remove(uint64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(id);
    if (it == m_entries.end()) {
        return;  // already given way to a newcomer
    }
    auto peer = m_perPeer.find(it->second.peer);
    if (peer != m_perPeer.end() && --peer->second == 0) {
        m_perPeer.erase(peer);
    }
    m_entries.erase(it);
}

size_t AdmissionTable::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

}  // namespace kavro::sim
