// A readers-writer lock that lets a waiting writer in before readers that come after it.
//
// std::shared_mutex on the C library here prefers readers: with the loops serving lists and
// statistics back to back, a login or a call result could wait as long as reads overlap.
// Here a writer waits only for the readers already in. Meets the standard's Lockable and
// SharedLockable requirements, so std::unique_lock and std::shared_lock take it.
#pragma once

#include <pthread.h>

namespace kavro::sim {

class WriterFirstMutex {
  public:
    WriterFirstMutex() {
        pthread_rwlockattr_t attr;
        ::pthread_rwlockattr_init(&attr);
#if defined(__GLIBC__)
        ::pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
#endif
        ::pthread_rwlock_init(&m_lock, &attr);
        ::pthread_rwlockattr_destroy(&attr);
    }
    ~WriterFirstMutex() {
        ::pthread_rwlock_destroy(&m_lock);
    }
    WriterFirstMutex(const WriterFirstMutex&) = delete;
    WriterFirstMutex& operator=(const WriterFirstMutex&) = delete;

    void lock() {
        ::pthread_rwlock_wrlock(&m_lock);
    }
    bool try_lock() {
        return ::pthread_rwlock_trywrlock(&m_lock) == 0;
    }
    void unlock() {
        ::pthread_rwlock_unlock(&m_lock);
    }
    void lock_shared() {
        ::pthread_rwlock_rdlock(&m_lock);
    }
    bool try_lock_shared() {
        return ::pthread_rwlock_tryrdlock(&m_lock) == 0;
    }
    void unlock_shared() {
        ::pthread_rwlock_unlock(&m_lock);
    }

  private:
    pthread_rwlock_t m_lock;
};

}  // namespace kavro::sim
