// Reference counting of engine objects (nodes, actions).
//
// An object starts with one reference owned by whoever created it. Create() factories hand that
// reference to the autorelease pool, which drops it at the end of the current Director::Step;
// a parent node, the action manager or a caller that keeps the object (Retain) holds its own
// reference. Release() deletes the object when the last reference goes.
//
// UI thread only: the counts are not atomic, like everything else in the node tree.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace kavro::engine {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void Retain();
    // Drops one reference; deletes the object when it was the last one.
    void Release();
    // Hands one reference to the autorelease pool; returns this for chaining.
    Ref* Autorelease();
    unsigned GetReferenceCount() const { return m_nRefCount; }

  protected:
    Ref() = default;

  private:
    unsigned m_nRefCount = 1;  // UI thread
};

// The pool behind Ref::Autorelease. Director::Step drains it as its last act; tests that build
// nodes without stepping drain it themselves.
class AutoreleasePool {
  public:
    static AutoreleasePool& Instance();

    void Add(Ref* object);
    // Releases every object added so far (objects added while draining wait for the next drain).
    void Drain();
    size_t Size() const { return m_objects.size(); }

  private:
    std::vector<Ref*> m_objects;  // UI thread
};

// Creates T with `new (std::nothrow)`, runs its init() and autoreleases it; nullptr (and the
// object deleted) when allocation or init() fails. The Create() factories of the engine use it.
template <typename T, typename... Args>
T* CreateAutoreleased(Args&&... args) {
    T* object = new (std::nothrow) T(static_cast<Args&&>(args)...);
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->init()) {
        delete object;
        return nullptr;
    }
    object->Autorelease();
    return object;
}

}  // namespace kavro::engine
