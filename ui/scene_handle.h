// Names the main scene that a piece of work was started for, without holding on to it.
//
// A request runs on a worker thread and its reply comes back to the UI thread later; by then the
// scene it was started for may be gone (the program ended) or replaced by another. So a worker
// never keeps a reference to the scene: the workflow takes a handle when it starts the work (on
// the UI thread), the worker passes it back with its reply, and on the UI thread Get() gives the
// scene only while that very scene is still the main scene. Each main scene takes a new
// generation when it starts and ends it when it is destroyed; a handle of an ended generation
// stays empty for ever, even when a new scene has started meanwhile.
//
// Threads: Current() and Get() on the UI thread; a handle may be copied on any thread.
#pragma once

#include <cstdint>

namespace kavro::ui {

class CSceneViews;

class CSceneHandle {
  public:
    CSceneHandle() = default;  // names no scene
    // The main scene as it is now (empty when there is none).
    static CSceneHandle Current();
    // The scene it names, while that scene is still the main scene; else nullptr.
    CSceneViews* Get() const;

  private:
    explicit CSceneHandle(uint64_t generation) : m_nGeneration(generation) {}
    uint64_t m_nGeneration = 0;  // 0: no scene
};

// The main scene's start (returns its generation) and its end. The scene's init and destructor.
uint64_t BeginSceneGeneration();
void EndSceneGeneration(uint64_t generation);

}  // namespace kavro::ui
