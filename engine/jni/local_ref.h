// A JNI local reference deleted when its scope ends.
//
// Native code that runs on a thread the VM did not start (the console's workers, the UI
// thread) never returns to Java, so its local references live until the thread detaches: a
// reference not deleted by hand is a leak that grows with every call (and -Xcheck:jni reports
// it). CLocalRef deletes it on every path out of the scope, early returns included.
//
// Threads: a local reference belongs to the thread (and JNIEnv) that made it.
#pragma once

#include <jni.h>

#include <utility>

namespace kavro::engine::jni {

template <typename T = jobject>
class CLocalRef {
  public:
    CLocalRef() = default;
    // Takes ownership of ref (which may be null).
    CLocalRef(JNIEnv* env, T ref) : m_pEnv(env), m_ref(ref) {}
    ~CLocalRef() { Reset(); }

    CLocalRef(CLocalRef&& other) noexcept
        : m_pEnv(other.m_pEnv), m_ref(std::exchange(other.m_ref, nullptr)) {}
    CLocalRef& operator=(CLocalRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_pEnv = other.m_pEnv;
            m_ref = std::exchange(other.m_ref, nullptr);
        }
        return *this;
    }
    CLocalRef(const CLocalRef&) = delete;
    CLocalRef& operator=(const CLocalRef&) = delete;

    T Get() const { return m_ref; }
    explicit operator bool() const { return m_ref != nullptr; }

    // Deletes the reference held (if any) and holds ref instead.
    void Reset(T ref = nullptr) {
        if (m_ref != nullptr && m_pEnv != nullptr) {
            m_pEnv->DeleteLocalRef(m_ref);
        }
        m_ref = ref;
    }

  private:
    JNIEnv* m_pEnv = nullptr;
    T m_ref = nullptr;
};

}  // namespace kavro::engine::jni
