/*
 * Runs callbacks from Update, either when their time is due or when the version of a watched
 * signal has moved. Entries sit in a vector and are identified by target and key while live.
 * Callbacks may schedule and unschedule freely: during an update, removal only marks an entry, and
 * the vector is compacted once the pass is over.
 */
#include "engine/scheduler.h"

#include <algorithm>
#include <limits>

#include "engine/change_signal.h"

namespace kavro::engine {

// Reuses the live entry of this key and target, which keeps its place in the calling order, or
// appends one. The signal is cleared, so Schedule turns an on-change entry into a timed one. The
// reference holds only until the vector next changes.
Scheduler::Entry& Scheduler::Place(Callback callback, const void* target, const std::string& key) {
    Entry* entry = Find(key, target);
    if (entry == nullptr) {
        m_entries.push_back(Entry());
        entry = &m_entries.back();
        entry->target = target;
        entry->key = key;
    }
    entry->callback = std::move(callback);
    entry->signal = nullptr;
    entry->seen = 0;
    return *entry;
}

// The entry keeps a pointer to the signal, so the signal must outlive it. Since seen starts at 0,
// a signal whose version is already above 0 triggers a call in the first update that visits the
// entry.
void Scheduler::ScheduleOnChange(Callback callback, const void* target, const std::string& key,
                                 const ChangeSignal& signal) {
    if (!callback) {
        return;
    }
    Entry* entry = &Place(std::move(callback), target, key);
    entry->interval = 0.0f;
    entry->delay = 0.0f;
    entry->repeat = kRepeatForever;
    entry->calls = 0;
    entry->elapsed = 0.0f;
    entry->sinceLast = 0.0f;
    entry->delayDone = true;
    entry->removed = false;
    entry->fresh = m_bUpdating;
    entry->id = m_nNextId++;
    entry->signal = &signal;
}

void Scheduler::Schedule(Callback callback, const void* target, const std::string& key,
                         float interval, unsigned repeat, float delay) {
    // An empty callback changes nothing: an entry already scheduled under this key stays as it
    // was.
    if (!callback) {
        return;
    }
    Entry* entry = &Place(std::move(callback), target, key);
    entry->interval = std::max(0.0f, interval);
    entry->delay = std::max(0.0f, delay);
    entry->repeat = repeat;
    entry->calls = 0;
    entry->elapsed = 0.0f;
    entry->sinceLast = 0.0f;
    entry->delayDone = entry->delay <= 0.0f;
    entry->removed = false;
    entry->fresh = m_bUpdating;
    // Rescheduling from within a callback gives the entry a new id, so the running pass no longer
    // finds it and its timing starts with the next Update.
    entry->id = m_nNextId++;
}

void Scheduler::Unschedule(const std::string& key, const void* target) {
    if (Entry* entry = Find(key, target)) {
        // The mark is enough for Find and Update to pass over the entry. Erasing it during an
        // update would shift the entries the pass is working on.
        entry->removed = true;
        entry->callback = nullptr;
    }
    if (!m_bUpdating) {
        Purge();
    }
}

void Scheduler::UnscheduleAllForTarget(const void* target) {
    for (Entry& entry : m_entries) {
        if (entry.target == target) {
            entry.removed = true;
            entry.callback = nullptr;
        }
    }
    if (!m_bUpdating) {
        Purge();
    }
}

void Scheduler::UnscheduleAll() {
    for (Entry& entry : m_entries) {
        entry.removed = true;
        entry.callback = nullptr;
    }
    if (!m_bUpdating) {
        Purge();
    }
}

bool Scheduler::IsScheduled(const std::string& key, const void* target) const {
    return Find(key, target) != nullptr;
}

size_t Scheduler::Count() const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const Entry& e) { return !e.removed; }));
}

double Scheduler::SecondsUntilNextCall() const {
    double next = std::numeric_limits<double>::infinity();
    for (const Entry& entry : m_entries) {
        if (entry.removed) {
            continue;
        }
        if (entry.signal != nullptr) {
            if (entry.signal->Version() != entry.seen) {
                return 0.0;
            }
            continue;
        }
        const float due = entry.delayDone ? entry.interval : entry.delay;
        next = std::min(next, std::max(0.0, static_cast<double>(due) - entry.elapsed));
    }
    return next;
}

Scheduler::Entry* Scheduler::Find(const std::string& key, const void* target) {
    for (Entry& entry : m_entries) {
        if (!entry.removed && entry.target == target && entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

const Scheduler::Entry* Scheduler::Find(const std::string& key, const void* target) const {
    for (const Entry& entry : m_entries) {
        if (!entry.removed && entry.target == target && entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

void Scheduler::Purge() {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return e.removed; }),
                    m_entries.end());
}

void Scheduler::Update(float dt) {
    if (m_bUpdating) {
        return;  // a callback stepping the engine again is ignored
    }
    dt = std::max(0.0f, dt);
    m_bUpdating = true;
    // Entries are addressed by id: callbacks may add entries, which can move the vector.
    std::vector<uint64_t> ids;
    ids.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        if (!entry.removed && !entry.fresh) {
            ids.push_back(entry.id);
        }
    }
    for (uint64_t id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || it->removed) {
            continue;
        }
        it->elapsed += dt;
        it->sinceLast += dt;
        if (it->signal != nullptr) {
            const uint64_t version = it->signal->Version();
            // The skipped time stays in sinceLast: with steps of 0.1 and a change seen in the
            // third, the callback receives 0.3.
            if (version == it->seen) {
                continue;
            }
            // Taken before the call: a change the callback itself makes, or one made while it
            // runs, moves the version again and is shown by the next call.
            it->seen = version;
            const float passed = it->sinceLast;
            it->sinceLast = 0.0f;
            ++it->calls;
            // The call runs on a copy, because the callback may unschedule itself or add entries,
            // which would clear or move the stored one. Nothing touches the iterator after the
            // call for the same reason.
            Callback callback = it->callback;
            callback(passed);
            continue;
        }
        const float due = it->delayDone ? it->interval : it->delay;
        if (it->elapsed + 1e-6f < due) {
            continue;
        }
        const float passed = it->sinceLast;
        it->sinceLast = 0.0f;
        // The first call after a delay starts the interval from zero and drops the overshoot,
        // though the callback still receives the full time passed.
        if (!it->delayDone) {
            it->delayDone = true;
            it->elapsed = 0.0f;
        } else {
            // Keep the phase of the interval, but never owe more than one call.
            it->elapsed =
                it->interval > 0.0f ? std::min(it->elapsed - it->interval, it->interval) : 0.0f;
            // With an interval of 1, 1.25 elapsed leaves 0.25, and 3.5 leaves 1, so the next
            // update calls again. The tolerance in the due check can leave a tiny negative rest,
            // which becomes 0 here.
            it->elapsed = std::max(0.0f, it->elapsed);
        }
        ++it->calls;
        // The repeat count excludes the first call: 0 gives one call, 2 gives three.
        const bool last = it->repeat != kRepeatForever && it->calls > it->repeat;
        if (last) {
            // Marked before the call, so the callback can schedule the same key again and gets a
            // new entry instead of reviving this one.
            it->removed = true;
        }
        Callback callback = last ? std::move(it->callback) : it->callback;
        callback(passed);
    }
    for (Entry& entry : m_entries) {
        entry.fresh = false;
    }
    m_bUpdating = false;
    Purge();
}

}  // namespace kavro::engine
