// Runs a scenario against the running scene, a little at every frame.
//
// The player lives on the UI thread and is called between frames (Tick): it runs the steps in
// order until one has to wait for later frames (a wait, a sleep, a host reply, a switch to the
// background), and it ends the turn after every step that acts on the console (a tap, a typed
// text, a host command, a screenshot), so that the frame loop can run what the step started
// before the next one looks. Taps and typing go through the engine's touch dispatch at the
// widget's place on screen, as a finger would: a widget that is covered, hidden or disabled
// cannot be tapped, and the step fails saying so.
//
// A failed step reports "<source>:<line>: <step>: <what was expected>, <what is shown>" and
// ends the scenario with exit status 1, after the steps of the script's on-failure block (if it
// has one) have run; "quit" ends it with its status; the end of the script ends it with 0.
#pragma once

#include <string>
#include <vector>

#include "desktop/scenario/scenario_host.h"
#include "desktop/scenario/scenario_script.h"
#include "engine/geometry.h"
#include "engine/node.h"

namespace kavro::desk {

class CScenarioPlayer {
  public:
    enum class EState { kRunning, kPassed, kFailed };

    // Relative screenshot paths are taken from outputDir.
    CScenarioPlayer(CScenario scenario, IScenarioHost& host, std::string outputDir);

    // One turn; scene is the running scene (nullptr fails the step in progress).
    void Tick(engine::Node* scene);
    // Seconds until the player needs its next turn, as the step in progress stands after
    // Tick: 0 when the next step runs at once (or a scroll moves on), what is left of a
    // sleep, the deadline of a wait (which also looks again at every frame the console runs
    // for something that happened: whatever changes the screen runs a frame), the next look of
    // a repeated host command, the deadline of a host reply (whose arrival wakes the loop);
    // infinity once finished. The frame loop sleeps that long when nothing else is going on.
    double NextTurnWithin() const;

    EState GetState() const { return m_eState; }
    bool IsFinished() const { return m_eState != EState::kRunning; }
    // 0 when the script passed (or the status of its quit), 1 when a step failed.
    int ExitCode() const;
    // The frame loop ended while the scenario was running (the console quit, the window was
    // closed): passed when no step was left, else the step in progress fails.
    void EndedEarly();
    // True when the script ended with an explicit quit.
    bool QuitRequested() const { return m_bQuit; }

    // Longest wait for a host reply and for a background switch.
    static constexpr int kHostReplyMs = 70000;
    static constexpr int kLifecycleMs = 5000;
    // Pause between two repetitions of the host command of "wait reply".
    static constexpr double kPollSeconds = 0.1;
    // How often a switch to the background or back is looked for (it comes within frames).
    static constexpr double kLifecycleLookSeconds = 0.05;
    // Touch id used for the script's taps (the mouse is touch 0).
    static constexpr int kTouchId = 9;
    // A scroll moves the finger in this many steps, one a frame.
    static constexpr int kScrollSteps = 10;

  private:
    enum class EResult {
        kNext,   // done; the next step may run in this turn
        kYield,  // done; the next step waits for the next turn
        kWait,   // not done yet; run it again next turn
        kFail,   // failed; m_strFailure says why
    };

    EResult Run(const CScenarioStep& step, engine::Node* scene, double elapsedMs);
    EResult Tap(const CScenarioStep& step, engine::Node* scene, engine::Node* target, bool strict);
    EResult Scroll(const CScenarioStep& step, engine::Node* scene);
    EResult Logout(const CScenarioStep& step, double elapsedMs);
    EResult Type(const CScenarioStep& step, engine::Node* scene);
    EResult Expect(const CScenarioStep& step, engine::Node* scene);
    EResult WaitFor(const CScenarioStep& step, engine::Node* scene, double elapsedMs);
    EResult Host(const CScenarioStep& step, double elapsedMs);
    EResult WaitReply(const CScenarioStep& step, double elapsedMs);
    EResult Lifecycle(const CScenarioStep& step, double elapsedMs);
    EResult Screenshot(const CScenarioStep& step);
    EResult Fail(const std::string& what);
    // "<file>:<line>: <step as written>", for progress and failures.
    std::string Where(const CScenarioStep& step) const;
    // The step as printed: a text typed into a password box is left out.
    static std::string ShownLine(const CScenarioStep& step, engine::Node* scene);
    // Shown screens and texts, for the message of a step that did not find what it wanted.
    static std::string ShownScreens(engine::Node* scene);
    static std::string ShownTexts(engine::Node* scene);
    // The steps being played: the script's, or its on-failure block after a failure.
    const std::vector<CScenarioStep>& Steps() const;
    // Forgets what the step in progress had started.
    void ResetStepState();

    // All UI thread.
    CScenario m_Scenario;
    IScenarioHost& m_Host;
    std::string m_strOutputDir;
    std::string m_strName;  // the script's file name
    EState m_eState = EState::kRunning;
    size_t m_nNext = 0;                           // the step in progress
    const CScenarioStep* m_pShownStep = nullptr;  // the step m_strShownLine belongs to
    std::string m_strShownLine;
    bool m_bStepStarted = false;     // its first turn has run
    double m_fStepStart = 0.0;       // when it started (seconds)
    double m_fScriptStart = -1.0;    // when the first step started
    bool m_bHostAsked = false;       // the host step in progress has handed its command over
    bool m_bLifecycleAsked = false;  // the background step in progress has asked for it
    bool m_bLogoutAsked = false;     // the logout step in progress has started the logout
    int m_nScrollStep = 0;           // moves made by the scroll in progress (0: not touched yet)
    engine::Vec2 m_ScrollStart;      // where its finger came down
    bool m_bCleaningUp = false;      // a step failed: the on-failure block is being played
    std::string m_strLastCommand;    // the last host command given
    std::string m_strLastReply;      // its reply
    double m_fLastPoll = 0.0;        // when "wait reply" last had its answer (seconds)
    std::string m_strFailure;
    int m_nQuitStatus = 0;
    bool m_bQuit = false;
};

// One turn of the player between two frames of the Director's loop, as the desktop runner
// plays a script: Tick on the running scene, then the next frame the player needs is asked for
// (RequestFrameWithin(NextTurnWithin())); nothing is asked for once the script has ended. UI
// thread.
void PlayBetweenFrames(CScenarioPlayer& player);

}  // namespace kavro::desk
