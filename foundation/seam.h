// One way for a lower layer to call operations that a higher layer provides.
//
// A lower library cannot link to the one above it, yet it must reach it: the scene starts the
// login that lives in the workflows, the host entry points hand events to the workflows, the
// message table asks the scene whether the login panel shows. Each such hand-over is a struct of
// std::function entries (the operations), held by one CSeam. The feature that provides an
// operation installs it at start-up (all of that happens in app/features.cpp); the caller takes a
// snapshot with Get() and calls the entries that are set. An entry that is not set is a feature
// this build does not have: the caller skips it (and says so in the log where that matters).
//
//   Install(ops)    replaces the whole set
//   Amend(change)   lets change() fill some entries of the current set, keeping the others
//   Uninstall()     back to the defaults the seam was made with (usually every entry empty)
//   CSeamGuard      installs a set for the life of a scope (tests) and puts back what was there
//   Plug(seam, Set(&Ops::Entry, value)...)
//                   fills some entries and returns a CPlug that takes exactly those entries
//                   back to what they were: a feature's install is its own uninstall
//
// Threads: every operation may be called from any thread. Get() hands out a shared snapshot
// taken under the seam's lock; the caller runs the entries without the lock, so installing never
// waits for a running call, and a call that had already taken its snapshot may still finish with
// the entries it took.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace kavro::foundation {

template <typename Ops>
class CSeam {
  public:
    using Snapshot = std::shared_ptr<const Ops>;

    // defaults, when given, makes the set that Uninstall() returns to (and the first set).
    explicit CSeam(Ops (*defaults)() = nullptr)
        : m_pDefaults(defaults), m_pOps(std::make_shared<const Ops>(Fresh())) {}
    CSeam(const CSeam&) = delete;
    CSeam& operator=(const CSeam&) = delete;

    // The operations in use; never null.
    Snapshot Get() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_pOps;
    }

    void Install(Ops ops) { Replace(std::make_shared<const Ops>(std::move(ops))); }

    // change(Ops&) edits a copy of the current set, which then replaces it.
    template <typename Change>
    void Amend(Change&& change) {
        Snapshot previous;  // released after the lock, in case its captures are heavy
        std::lock_guard<std::mutex> lock(m_Mutex);
        Ops next = *m_pOps;
        std::forward<Change>(change)(next);
        previous = std::exchange(m_pOps, std::make_shared<const Ops>(std::move(next)));
    }

    void Uninstall() { Install(Fresh()); }

    // Puts back a snapshot taken earlier with Get() (CSeamGuard).
    void Replace(Snapshot ops) {
        if (!ops) {
            return;
        }
        Snapshot previous;
        std::lock_guard<std::mutex> lock(m_Mutex);
        previous = std::exchange(m_pOps, std::move(ops));
    }

  private:
    Ops Fresh() const { return m_pDefaults != nullptr ? m_pDefaults() : Ops{}; }

    Ops (*const m_pDefaults)();
    mutable std::mutex m_Mutex;
    Snapshot m_pOps;  // guarded by m_Mutex
};

// Installs ops for the life of the guard, then puts back the set that was installed before.
template <typename Ops>
class CSeamGuard {
  public:
    CSeamGuard(CSeam<Ops>& seam, Ops ops) : m_Seam(seam), m_pPrevious(seam.Get()) {
        seam.Install(std::move(ops));
    }
    ~CSeamGuard() { m_Seam.Replace(std::move(m_pPrevious)); }
    CSeamGuard(const CSeamGuard&) = delete;
    CSeamGuard& operator=(const CSeamGuard&) = delete;

  private:
    CSeam<Ops>& m_Seam;
    typename CSeam<Ops>::Snapshot m_pPrevious;
};

// What a feature plugged in, as one guard: Unplug (or the destructor) undoes it. Plugs joined with
// Add are undone in the reverse order of their joining. Move-only.
class CPlug {
  public:
    CPlug() = default;
    explicit CPlug(std::function<void()> undo) { m_vtUndo.push_back(std::move(undo)); }
    CPlug(CPlug&& other) noexcept : m_vtUndo(std::move(other.m_vtUndo)) { other.m_vtUndo.clear(); }
    CPlug& operator=(CPlug&& other) noexcept {
        if (this != &other) {
            Unplug();
            m_vtUndo = std::move(other.m_vtUndo);
            other.m_vtUndo.clear();
        }
        return *this;
    }
    CPlug(const CPlug&) = delete;
    CPlug& operator=(const CPlug&) = delete;
    ~CPlug() { Unplug(); }

    void Add(CPlug other) {
        for (std::function<void()>& undo : other.m_vtUndo) {
            m_vtUndo.push_back(std::move(undo));
        }
        other.m_vtUndo.clear();
    }
    void Unplug() {
        while (!m_vtUndo.empty()) {
            std::function<void()> undo = std::move(m_vtUndo.back());
            m_vtUndo.pop_back();
            if (undo) {
                undo();
            }
        }
    }

  private:
    std::vector<std::function<void()>> m_vtUndo;
};

// One entry of a seam's set and the value a feature gives it (see Plug).
template <typename Ops, typename Entry>
struct CEntryValue {
    Entry Ops::*member;
    Entry value;
};
template <typename Ops, typename Entry, typename Value>
CEntryValue<Ops, Entry> Set(Entry Ops::*member, Value&& value) {
    return CEntryValue<Ops, Entry>{member, Entry(std::forward<Value>(value))};
}

// Fills the entries of seam and returns the plug that puts exactly those entries back as they
// were (the other entries, which other features may have set meanwhile, stay).
template <typename Ops, typename... Entries>
CPlug Plug(CSeam<Ops>& seam, CEntryValue<Ops, Entries>... entries) {
    auto previous = std::make_shared<std::tuple<Entries...>>();
    const auto members = std::make_tuple(entries.member...);
    seam.Amend([&](Ops& ops) {
        *previous = std::tuple<Entries...>(ops.*(entries.member)...);
        ((ops.*(entries.member) = std::move(entries.value)), ...);
    });
    return CPlug([&seam, previous, members] {
        seam.Amend([&](Ops& ops) {
            [&]<size_t... I>(std::index_sequence<I...>) {
                ((ops.*(std::get<I>(members)) = std::get<I>(*previous)), ...);
            }
            (std::index_sequence_for<Entries...>{});
        });
    });
}

// Calls entry with args when it is set; false when it is not.
template <typename Entry, typename... Args>
bool CallIfSet(const Entry& entry, Args&&... args) {
    if (!entry) {
        return false;
    }
    entry(std::forward<Args>(args)...);
    return true;
}

}  // namespace kavro::foundation
