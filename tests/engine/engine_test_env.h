// Shared fixture of the engine tests: a clean Director with a 720 x 1280 surface and a running
// scene, the shipped resources as resource root, and the autorelease pool drained afterwards.
#pragma once

#include <gtest/gtest.h>

#include "engine/director.h"
#include "engine/scene.h"

namespace kavro::engine::test {

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Steps the Director n times by dt.
    void StepFrames(int n, float dt);
    // A tap: touch began and ended at the same point.
    void Tap(const Vec2& at);

    Scene* m_pScene = nullptr;  // running scene, owned by the Director
};

}  // namespace kavro::engine::test
