/*
 * Counts the holders of an object and postpones releases through a pool of raw pointers that Drain
 * empties.
 */
#include "engine/ref.h"

#include <cassert>

namespace kavro::engine {

Ref::~Ref() = default;

void Ref::Retain() {
    ++m_nRefCount;
}

void Ref::Release() {
    assert(m_nRefCount > 0);
    if (--m_nRefCount == 0) {
        delete this;
    }
}

Ref* Ref::Autorelease() {
    AutoreleasePool::Instance().Add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::Instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::Add(Ref* object) {
    if (object != nullptr) {
        m_objects.push_back(object);
    }
}

void AutoreleasePool::Drain() {
    std::vector<Ref*> batch;
    // Emptying the member first matters: a destructor run by Release may add to it, which would
    // invalidate this loop.
    batch.swap(m_objects);
    for (Ref* object : batch) {
        object->Release();
    }
}

}  // namespace kavro::engine
