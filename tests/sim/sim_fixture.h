// A test with its own kavro-sim on port 0, stopped (and checked for a clean exit) afterwards.
#pragma once

#include <gtest/gtest.h>

#include "tests/sim/sim_process.h"
#include "tests/sim/test_data.h"

namespace kavro::simtest {

class SimTest : public ::testing::Test {
  protected:
    virtual SimStart Options() { return {}; }

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.Start(Options(), &error)) << error;
        UseSimulator(sim.Port());
    }

    void TearDown() override {
        // A clean exit after SIGTERM also proves the simulator survived everything the test
        // sent it.
        EXPECT_EQ(sim.Stop(), 0) << sim.Stderr();
    }

    // Logs agent in and fails the test unless the server accepts.
    std::string MustLogin(const TestAgent& agent) {
        CLoginProcess login = Login(agent);
        EXPECT_EQ(login.m_strResult, "0000") << login.m_strError;
        EXPECT_FALSE(login.m_strToken.empty());
        return login.m_strToken;
    }

    SimProcess sim;
};

}  // namespace kavro::simtest
