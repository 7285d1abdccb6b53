// Repeating callbacks stepped by the Director, and callbacks that run when a ChangeSignal
// moved (the console's status refresh).
//
// An entry is identified by (target, key). Each Update(dt) adds dt to every entry's clock; an
// entry fires once its delay has passed and then every `interval` seconds, with the time since
// its previous call as the argument. It fires at most once per Update: a long frame (or a
// return from the background) gives one call with the whole elapsed time, not a burst. After
// 1 + repeat calls it removes itself (repeat kRepeatForever: never).
//
// An entry made with ScheduleOnChange has no interval: it fires in the first Update after it was
// scheduled and then in every Update that finds its signal's version moved since its last
// call (once however often the signal moved in between), until it is unscheduled. It is not
// due while the version stays, so the frame loop sleeps through it.
//
// Callbacks may schedule and unschedule, themselves included; an entry added during an Update
// starts counting from the next Update. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kavro::engine {

class ChangeSignal;

class Scheduler {
  public:
    using Callback = std::function<void(float elapsed)>;
    static constexpr unsigned kRepeatForever = 0xFFFFFFFFu;

    void Schedule(Callback callback, const void* target, const std::string& key, float interval,
                  unsigned repeat = kRepeatForever, float delay = 0.0f);
    // callback runs when signal (which outlives the entry) has moved; see above.
    void ScheduleOnChange(Callback callback, const void* target, const std::string& key,
                          const ChangeSignal& signal);
    void Unschedule(const std::string& key, const void* target);
    void UnscheduleAllForTarget(const void* target);
    void UnscheduleAll();
    bool IsScheduled(const std::string& key, const void* target) const;
    size_t Count() const;
    // Seconds of Update time until the next entry is due (0: at the next Update; infinity:
    // nothing is scheduled). The frame loop sleeps that long when nothing else is going on.
    double SecondsUntilNextCall() const;

    void Update(float dt);

  private:
    struct Entry {
        const void* target = nullptr;
        std::string key;
        Callback callback;
        float interval = 0.0f;
        float delay = 0.0f;
        unsigned repeat = kRepeatForever;
        unsigned calls = 0;
        float elapsed = 0.0f;    // towards the next call (the phase of the interval)
        float sinceLast = 0.0f;  // time since the last call (or since scheduling)
        bool delayDone = false;
        bool removed = false;  // unscheduled while an Update runs
        bool fresh = true;     // added during the current Update
        uint64_t id = 0;
        const ChangeSignal* signal = nullptr;  // set: fires when its version moves
        uint64_t seen = 0;                     // the version of its last call (0: none yet)
    };
    Entry& Place(Callback callback, const void* target, const std::string& key);
    Entry* Find(const std::string& key, const void* target);
    const Entry* Find(const std::string& key, const void* target) const;
    void Purge();

    std::vector<Entry> m_entries;  // UI thread
    uint64_t m_nNextId = 1;        // UI thread
    bool m_bUpdating = false;      // UI thread
};

}  // namespace kavro::engine
