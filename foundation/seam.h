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
//
// Threads: every operation may be called from any thread. Get() hands out a shared snapshot
// taken under the seam's lock; the caller runs the entries without the lock, so installing never
// waits for a running call, and a call that had already taken its snapshot may still finish with
// the entries it took.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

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
