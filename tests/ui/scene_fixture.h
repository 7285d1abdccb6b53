// Shared fixture of the scene tests: a clean engine with a 720 x 1280 surface, a fresh settings
// store (as after installation), the shipped resources, a counted permission check and a phone
// whose idleness the test chooses, a private log directory, and the main scene running.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/director.h"
#include "engine/geometry.h"
#include "ui/kavro_mobile.h"

namespace kavro::ui::test {

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the scene is created (store values, host configuration).
    virtual void BeforeScene() {}

    // One frame (queue, scheduler, actions, pool).
    static void Step(float dt = 0.0f);
    // A tap at the centre of the widget's world box; returns how many widgets took it.
    static size_t Tap(const engine::Node* widget);
    static size_t TapAt(const engine::Vec2& at);
    // Every line written to the application log so far.
    std::string LogText() const;

    kavro_mobile* m_pScene = nullptr;  // owned by the Director
    int m_nPermissionChecks = 0;
    bool m_bIdle = true;
    std::string m_strLogDir;
};

// The child of parent with tag, as T (asserting in the caller is up to it).
template <typename T>
T* ChildByTag(engine::Node* parent, int tag) {
    return parent != nullptr ? dynamic_cast<T*>(parent->GetChildByTag(tag)) : nullptr;
}

// Resets the process-wide state the scene reads and writes.
void ResetConsoleGlobals();

}  // namespace kavro::ui::test
