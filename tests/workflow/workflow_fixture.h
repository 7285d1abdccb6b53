// The fixture of the workflow tests: a clean engine with a 720 x 1280 surface, a fresh settings
// store with the simulator's address, the main scene with every feature installed, a
// kavro-sim of its own, fakes for the seams the session starts (recorded in order), and the
// helpers that drive the console as a user would: type into edit boxes, touch a control (a
// touch-ended event for its tag), and step the frame loop until a condition holds (bounded).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/director.h"
#include "tests/workflow/sim_server.h"
#include "tests/workflow/workflow_data.h"
#include "ui/kavro_mobile.h"

namespace kavro::workflow::test {

class WorkflowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The simulator's data file; empty for the bundled default seed.
    virtual std::string DataText() { return WorkflowTestData(); }

    // ---- driving the console ----------------------------------------------------------------
    // Types text into box as the keyboard would (the delegate hears it).
    static void Type(engine::EditBox* box, const std::string& text);
    // A touch-ended event for control, as the touch dispatch delivers it.
    void Touch(engine::Node* control);
    // The control with tag under parent (asserting is the caller's part).
    static engine::Widget* Control(engine::Node* parent, int tag);
    // Steps frames (with 1/60 s of time each) until done() holds or timeoutMs has passed;
    // returns done().
    bool StepUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // Steps until no worker runs and nothing waits in the UI-thread queue.
    bool Settle(int timeoutMs = 10000);
    // Fills the login form with agent and touches the login button.
    void FillLogin(const CTestAgent& agent);
    // Logs in through the form and waits until the session runs.
    void LoginAs(const CTestAgent& agent);

    // ---- what the console shows -------------------------------------------------------------
    bool MessageShown() const;
    std::string MessageText() const;
    // The texts of label tag of every row of the ListData list, in row order.
    std::vector<std::string> ListColumn(int tag) const;
    std::string LogText() const;
    // Seams the session called, in order ("sweep", "poll", "phone on", "phone off", "disk",
    // "end", "call <key>").
    std::vector<std::string> SeamCalls() const;

    CSimServer m_Sim;
    kavro_mobile* m_pScene = nullptr;  // owned by the Director
    std::string m_strTempDir;

  private:
    void RecordSeam(const std::string& call);
    mutable std::mutex m_SeamMutex;
    std::vector<std::string> m_vtSeamCalls;  // guarded by m_SeamMutex
};

}  // namespace kavro::workflow::test
