/*
 * Plays a parsed scenario against the running scene in short turns on the frame loop. Tick takes
 * the next step, hands it to Run and acts on the EResult: go on at once, go on next turn, look at
 * the same step again, or fail. Steps that take time keep their progress in members between turns,
 * and ResetStepState clears it before the on-failure block takes over. NextTurnWithin tells how
 * long the loop may sleep, from the state Tick left behind. EndedEarly settles a script that is
 * still running when the loop stops, before ExitCode is read.
 */
#include "desktop/scenario/scenario_player.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>

#include "desktop/scenario/widget_query.h"
#include "engine/director.h"
#include "engine/scene.h"
#include "engine/touch_dispatcher.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/widget.h"
#include "foundation/config_file.h"

namespace kavro::desk {

using engine::Director;
using engine::EditBox;
using engine::Node;
using engine::TouchPhase;
using engine::Widget;

// The name is taken from m_Scenario because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so m_Scenario must be declared ahead of
// m_strName.
CScenarioPlayer::CScenarioPlayer(CScenario scenario, IScenarioHost& host, std::string outputDir)
    : m_Scenario(std::move(scenario)),
      m_Host(host),
      m_strOutputDir(std::move(outputDir)),
      m_strName(std::filesystem::path(m_Scenario.strSource).filename().string()) {}

// The step now being played uses the line stored when it started, since its edit box may have gone
// by the time a failure is reported. For another step there is no scene to ask, so a kType step
// comes out with its text hidden.
std::string CScenarioPlayer::Where(const CScenarioStep& step) const {
    return m_strName + ":" + std::to_string(step.nLine) + ": " +
           (&step == m_pShownStep ? m_strShownLine : ShownLine(step, nullptr));
}

// A kTypeSecret step takes the first return as well: its strText is the path of a file, not the
// text that gets typed.
std::string CScenarioPlayer::ShownLine(const CScenarioStep& step, Node* scene) {
    if (step.eKind != EStepKind::kType) {
        return step.strLine;
    }
    // What is typed into a password box is not printed, as the box itself shows only dots.
    const auto* box =
        dynamic_cast<EditBox*>(scene != nullptr ? FindVisible(scene, step.selector) : nullptr);
    // The text is printed only when the box is found and is known not to be a password box. No
    // scene, no match or another kind of widget all lead to the hidden form.
    if (box != nullptr && box->GetInputFlag() != EditBox::InputFlag::kPassword) {
        return step.strLine;
    }
    // Counts characters, not bytes: UTF-8 continuation bytes (binary 10xxxxxx) are left out, so a
    // three-byte Korean syllable counts as one.
    return "type " + step.selector.strText + " (" +
           std::to_string(std::count_if(step.strText.begin(), step.strText.end(),
                                        [](char c) { return (c & 0xC0) != 0x80; })) +
           " characters, not shown)";
}

// A failure is always 1, whatever status a quit step would have given. While the script is still
// running the answer is 0, so EndedEarly has to come first when the loop stops early.
int CScenarioPlayer::ExitCode() const {
    switch (m_eState) {
        case EState::kPassed:
            return m_nQuitStatus;
        case EState::kFailed:
            return 1;
        case EState::kRunning:
            break;
    }
    return 0;
}

// m_nNext is an index into whichever list this returns, so switching m_bCleaningUp on must go
// together with setting m_nNext back to 0.
const std::vector<CScenarioStep>& CScenarioPlayer::Steps() const {
    return m_bCleaningUp ? m_Scenario.vtOnFailure : m_Scenario.vtSteps;
}

// Called when a step fails. A flag left set would make the first host, logout or lifecycle step of
// the on-failure block believe that it had already asked.
void CScenarioPlayer::ResetStepState() {
    m_bStepStarted = false;
    m_bHostAsked = false;
    m_bLifecycleAsked = false;
    m_bLogoutAsked = false;
    if (m_nScrollStep > 0) {
        // A finger still down from a failed scroll is lifted off, not dropped as a tap.
        Director::Instance().DispatchTouch(TouchPhase::kCancelled, kTouchId, m_ScrollStart);
    }
    m_nScrollStep = 0;
}

// The clock is read once, so every step begun in this turn starts at the same moment and sees 0 ms
// elapsed on its first run. A sleep of 0 ms therefore passes within the turn.
void CScenarioPlayer::Tick(Node* scene) {
    const double now = m_Host.NowSeconds();
    // A negative start means that no turn has been played yet; the stamps count from the first
    // turn, not from construction.
    if (m_fScriptStart < 0.0) {
        m_fScriptStart = now;
    }
    while (m_eState == EState::kRunning) {
        if (m_nNext >= Steps().size()) {
            // The end of the script, or of the on-failure block after a failed step.
            m_eState = m_bCleaningUp ? EState::kFailed : EState::kPassed;
            return;
        }
        const CScenarioStep& step = Steps()[m_nNext];
        if (!m_bStepStarted) {
            m_bStepStarted = true;
            m_fStepStart = now;
            // Stored before the step runs, while the scene still shows the box that decides
            // whether typed text may be printed. Comparing addresses in Where works because the
            // step lists are not changed during play.
            m_pShownStep = &step;
            m_strShownLine = ShownLine(step, scene);
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "[%7.2f s] ", now - m_fScriptStart);
            // An echo prints its own text in Run; a progress line would show it twice.
            if (step.eKind != EStepKind::kEcho) {
                m_Host.Print(stamp + Where(step));
            }
        }
        const EResult result = Run(step, scene, (now - m_fStepStart) * 1000.0);
        if (result == EResult::kFail) {
            ResetStepState();
            // A failure inside the on-failure block ends the run at once: the rest of the block is
            // skipped and the block is not started again.
            if (m_bCleaningUp) {
                m_Host.Report(Where(step) + ": " + m_strFailure + " (in on-failure)");
                m_eState = EState::kFailed;
                return;
            }
            m_Host.Report(Where(step) + ": " + m_strFailure);
            if (m_Scenario.vtOnFailure.empty()) {
                m_eState = EState::kFailed;
                return;
            }
            // The block runs from the next turn: the failed step's frame is over first.
            m_bCleaningUp = true;
            m_nNext = 0;
            m_Host.Print("on-failure: " + std::to_string(m_Scenario.vtOnFailure.size()) +
                         " step(s)");
            return;
        }
        if (result == EResult::kWait) {
            return;
        }
        // kNext and kYield both mean the step is done. Clearing m_bStepStarted makes the next pass
        // stamp and time the following step afresh; step itself still refers to the one just
        // finished.
        ++m_nNext;
        m_bStepStarted = false;
        // A quit is recognised by its kind, ahead of the kYield it returned. It passes the run
        // with its own status wherever it stands: a status of 3 makes ExitCode return 3.
        if (step.eKind == EStepKind::kQuit) {
            m_bQuit = true;
            m_nQuitStatus = step.nStatus;
            m_eState = EState::kPassed;
            return;
        }
        // The step changed something, so the loop gets a frame to react before the next step looks
        // at the scene. After kNext the while loop goes straight on in the same turn.
        if (result == EResult::kYield) {
            return;
        }
    }
}

// Seconds until the player needs a turn of its own, an upper limit for the loop's sleep. Frames
// that run earlier for other reasons call Tick too and do no harm, since a waiting step just looks
// again.
double CScenarioPlayer::NextTurnWithin() const {
    if (m_eState != EState::kRunning) {
        return std::numeric_limits<double>::infinity();
    }
    if (!m_bStepStarted || m_nNext >= Steps().size()) {
        return 0.0;  // the next step (or the end of the script) at once
    }
    const CScenarioStep& step = Steps()[m_nNext];
    const double now = m_Host.NowSeconds();
    const double elapsed = now - m_fStepStart;
    // Never negative: with a 5 s limit, 1.2 s elapsed leaves 3.8 s, and 6 s elapsed leaves 0,
    // which asks for a turn at once.
    auto left = [elapsed](double seconds) { return std::max(0.0, seconds - elapsed); };
    const double timeout = step.nTimeoutMs / 1000.0;
    constexpr double kReply = kHostReplyMs / 1000.0;
    switch (step.eKind) {
        case EStepKind::kSleep:
        case EStepKind::kWaitVisible:
        case EStepKind::kWaitHidden:
        case EStepKind::kWaitScreen:
        case EStepKind::kWaitText:
            // Only the deadline needs a turn of its own; a change on screen brings a frame with
            // it, and Tick sees the change there.
            return left(timeout);
        case EStepKind::kHost:
        case EStepKind::kLogout:
            // Once asked, the arriving answer wakes the loop, so the sleep may last until the
            // reply limit.
            return m_bHostAsked || m_bLogoutAsked ? left(kReply) : 0.0;
        case EStepKind::kWaitReply:
            if (m_bHostAsked) {
                // Must match the limit WaitReply uses while a question is out, the step's time-out
                // plus kHostReplyMs.
                return left(timeout + kReply);
            }
            // No question is out: the next turn is due at the step's deadline or when the pause
            // since the last reply is over, whichever comes first.
            return std::min(left(timeout), std::max(0.0, kPollSeconds - (now - m_fLastPoll)));
        case EStepKind::kBackground:
        case EStepKind::kForeground:
            // The state is looked at again after a fixed interval, not only at the deadline, so
            // the step does not depend on being woken by the change.
            return kLifecycleLookSeconds;
        default:
            return 0.0;  // a scroll moves its finger a step a frame
    }
}

// Tick comes first because NextTurnWithin reads the step it stopped at. A finished player requests
// no frame, which lets the loop sleep until something else needs it.
void PlayBetweenFrames(CScenarioPlayer& player) {
    Director& director = Director::Instance();
    player.Tick(director.GetRunningScene());
    if (!player.IsFinished()) {
        director.RequestFrameWithin(player.NextTurnWithin());
    }
}

// Does nothing once the run has a result, so a pass or failure already reached is kept.
void CScenarioPlayer::EndedEarly() {
    if (m_eState != EState::kRunning) {
        return;
    }
    if (m_bCleaningUp) {
        // The failure has been reported; what the block did not get to is said.
        if (m_nNext < Steps().size()) {
            m_Host.Report(Where(Steps()[m_nNext]) + ": the console ended before this step" +
                          " (in on-failure)");
        }
        m_eState = EState::kFailed;
        return;
    }
    // Every step was done and only the turn that notes the end was still to come, so this is a
    // pass.
    if (m_nNext >= Steps().size()) {
        m_eState = EState::kPassed;
        return;
    }
    const CScenarioStep& step = Steps()[m_nNext];
    m_eState = EState::kFailed;
    m_Host.Report(Where(step) + ": the console ended before this step");
}

// Tick reads m_strFailure right after Run returns and puts the step's file and line in front, so
// the text given here needs neither.
CScenarioPlayer::EResult CScenarioPlayer::Fail(const std::string& what) {
    m_strFailure = what;
    return EResult::kFail;
}

std::string CScenarioPlayer::ShownScreens(Node* scene) {
    return "screens shown: " + QuoteList(VisibleScreens(scene));
}

std::string CScenarioPlayer::ShownTexts(Node* scene) {
    return "texts shown: " + QuoteList(VisibleTexts(scene));
}

// Two switches: the first holds the steps that work without a scene, the second those that search
// it. A new kind that touches widgets belongs in the second, behind the null check; without a case
// there it ends up in Expect, which fails it.
CScenarioPlayer::EResult CScenarioPlayer::Run(const CScenarioStep& step, Node* scene,
                                              double elapsedMs) {
    switch (step.eKind) {
        case EStepKind::kEcho:
            m_Host.Print(step.strText);
            return EResult::kNext;
        case EStepKind::kQuit:
            return EResult::kYield;
        case EStepKind::kSleep:
            return elapsedMs >= step.nTimeoutMs ? EResult::kNext : EResult::kWait;
        case EStepKind::kHost:
            return Host(step, elapsedMs);
        case EStepKind::kWaitReply:
            return WaitReply(step, elapsedMs);
        case EStepKind::kBackground:
        case EStepKind::kForeground:
            return Lifecycle(step, elapsedMs);
        case EStepKind::kScreenshot:
            return Screenshot(step);
        case EStepKind::kLogout:
            return Logout(step, elapsedMs);
        case EStepKind::kExpectReply:
            // Looks for the text anywhere in the reply of the last host or wait-reply step, and
            // does not ask the host again.
            if (m_strLastReply.find(step.strText) == std::string::npos) {
                return Fail("expected a host reply holding " + Quote(step.strText) +
                            ", the last reply was " + Quote(m_strLastReply));
            }
            return EResult::kNext;
        default:
            break;
    }
    if (scene == nullptr) {
        return Fail("no scene is running");
    }
    switch (step.eKind) {
        case EStepKind::kTap: {
            Node* target = FindVisible(scene, step.selector);
            if (target == nullptr) {
                return Fail("no visible widget " + step.selector.strText + "; " +
                            ShownScreens(scene));
            }
            return Tap(step, scene, target, true);
        }
        case EStepKind::kScroll:
            return Scroll(step, scene);
        case EStepKind::kTapText: {
            // The search with true has priority: the one with false runs only when the first finds
            // nothing.
            Node* target = FindVisibleText(scene, step.strText, true);
            if (target == nullptr) {
                target = FindVisibleText(scene, step.strText, false);
            }
            if (target == nullptr) {
                return Fail("no visible text " + Quote(step.strText) + "; " + ShownTexts(scene));
            }
            // Not strict, because the text may sit on a label that takes no touches itself; the
            // touchable widget under the same point gets the tap.
            return Tap(step, scene, target, false);
        }
        case EStepKind::kType:
        case EStepKind::kTypeSecret:
            return Type(step, scene);
        case EStepKind::kWaitVisible:
        case EStepKind::kWaitHidden:
        case EStepKind::kWaitScreen:
        case EStepKind::kWaitText:
            return WaitFor(step, scene, elapsedMs);
        default:
            return Expect(step, scene);
    }
}

// Strict asks that the target itself gets the touch; otherwise any touchable widget at the point
// will do. Failures return before the first touch is sent, so no finger is left down.
CScenarioPlayer::EResult CScenarioPlayer::Tap(const CScenarioStep& step, Node* scene, Node* target,
                                              bool strict) {
    // Nothing of the console is on screen to be touched (the window ignores the mouse too).
    if (m_Host.IsInBackground()) {
        return Fail("the application is in the background");
    }
    const std::optional<engine::Vec2> point = TouchPoint(target);
    if (!point) {
        return Fail(Describe(target) + " is scrolled or clipped out of sight");
    }
    const std::vector<Widget*> candidates =
        engine::TouchDispatcher::CollectCandidates(scene, *point);
    if (strict) {
        // The finger lands on whatever is on top: the target must be the first widget that
        // keeps the touch.
        bool reached = false;
        // Candidates that do not swallow touches are passed over, since the touch goes on to those
        // behind them. An overlay that lets touches through, followed by the target, is fine; a
        // swallowing dialog ahead of the target means covered.
        for (Widget* candidate : candidates) {
            if (candidate == target) {
                reached = true;
                break;
            }
            if (candidate->IsSwallowTouches()) {
                return Fail(step.selector.strText + " is covered by " + Describe(candidate) + "; " +
                            ShownScreens(scene));
            }
        }
        if (!reached) {
            return Fail(step.selector.strText + " (" + Describe(target) +
                        ") does not take touches (not touchable or disabled)");
        }
    } else if (candidates.empty()) {
        return Fail("nothing touchable under " + Quote(step.strText));
    }
    Director& director = Director::Instance();
    director.DispatchTouch(TouchPhase::kBegan, kTouchId, *point);
    // Both touches go out in one turn with no frame in between; kYield then gives the console a
    // frame to act on the tap.
    director.DispatchTouch(TouchPhase::kEnded, kTouchId, *point);
    return EResult::kYield;
}

// Runs over several turns: the first finds the target and puts the finger down, the later ones
// only move it. m_nScrollStep is the number of moves sent, and 0 means no finger is down.
CScenarioPlayer::EResult CScenarioPlayer::Scroll(const CScenarioStep& step, Node* scene) {
    Director& director = Director::Instance();
    const engine::Vec2 drag(step.fDx, step.fDy);
    if (m_nScrollStep > 0) {
        // One move a frame, so that the list sees a finger that travels.
        ++m_nScrollStep;
        // The cast keeps the division fractional. Move n lies at start + drag * n / kScrollSteps:
        // were there 10 moves and a drag of 200, the third would be 60 from the start.
        const float part = static_cast<float>(m_nScrollStep) / kScrollSteps;
        const engine::Vec2 at = m_ScrollStart + drag * part;
        if (m_nScrollStep < kScrollSteps) {
            director.DispatchTouch(TouchPhase::kMoved, kTouchId, at);
            return EResult::kWait;
        }
        // The last part is 1, so the finger reaches the full drag with a move before it is lifted
        // at the same point.
        director.DispatchTouch(TouchPhase::kMoved, kTouchId, at);
        director.DispatchTouch(TouchPhase::kEnded, kTouchId, at);
        m_nScrollStep = 0;
        return EResult::kYield;
    }
    if (m_Host.IsInBackground()) {
        return Fail("the application is in the background");
    }
    Node* target = FindVisible(scene, step.selector);
    if (target == nullptr) {
        return Fail("no visible widget " + step.selector.strText + "; " + ShownScreens(scene));
    }
    const std::optional<engine::Vec2> point = TouchPoint(target);
    if (!point) {
        return Fail(Describe(target) + " is scrolled or clipped out of sight");
    }
    // The finger lands on the widget or on something of its own (a row of a list); anything
    // else on top that keeps the touch covers it.
    bool reached = false;
    for (Widget* candidate : engine::TouchDispatcher::CollectCandidates(scene, *point)) {
        bool own = false;
        // Walks up from the candidate: the target itself or anything inside it counts. Tap is
        // stricter and accepts the target alone, as a tap on a row is not a tap on its list.
        for (Node* n = candidate; n != nullptr && !own; n = n->GetParent()) {
            own = n == target;
        }
        if (own) {
            reached = true;
            break;
        }
        if (candidate->IsSwallowTouches()) {
            return Fail(step.selector.strText + " is covered by " + Describe(candidate) + "; " +
                        ShownScreens(scene));
        }
    }
    // When the target was not reached the touch is not sent at all. A result of 0 is treated as a
    // touch nobody took; m_nScrollStep is still 0 then, so ResetStepState has no finger to cancel.
    if (!reached || director.DispatchTouch(TouchPhase::kBegan, kTouchId, *point) == 0) {
        return Fail(step.selector.strText + " (" + Describe(target) +
                    ") does not take touches (not touchable or disabled)");
    }
    // Set only once the touch was accepted. From here on a non-zero m_nScrollStep marks a finger
    // that ResetStepState must cancel if the step fails.
    m_ScrollStart = *point;
    m_nScrollStep = 1;
    director.DispatchTouch(TouchPhase::kMoved, kTouchId,
                           m_ScrollStart + drag * (1.0f / kScrollSteps));
    return EResult::kWait;
}

// The first turn sends the request, later turns look for the result. The time limit counts from
// the start of the step, and a result is looked for before the limit is checked, so one that
// arrives late but in the same turn still counts.
CScenarioPlayer::EResult CScenarioPlayer::Logout(const CScenarioStep& /*step*/, double elapsedMs) {
    if (!m_bLogoutAsked) {
        std::string error;
        if (!m_Host.StartServerLogout(&error)) {
            return Fail(error);
        }
        m_bLogoutAsked = true;
        return EResult::kWait;
    }
    std::optional<IScenarioHost::CLogoutResult> result = m_Host.TakeServerLogoutResult();
    if (!result) {
        if (elapsedMs >= kHostReplyMs) {
            m_bLogoutAsked = false;
            return Fail("the logout had no answer within " + std::to_string(kHostReplyMs / 1000) +
                        " s");
        }
        return EResult::kWait;
    }
    m_bLogoutAsked = false;
    if (!result->bDone) {
        return Fail("the logout failed: " + result->strText);
    }
    m_Host.Print("  logout: " + result->strText);
    return EResult::kYield;
}

CScenarioPlayer::EResult CScenarioPlayer::Type(const CScenarioStep& step, Node* scene) {
    Node* target = FindVisible(scene, step.selector);
    if (target == nullptr) {
        return Fail("no visible edit box " + step.selector.strText + "; " + ShownScreens(scene));
    }
    auto* box = dynamic_cast<EditBox*>(target);
    if (box == nullptr) {
        return Fail(step.selector.strText + " (" + Describe(target) + ") is not an edit box");
    }
    std::string text = step.strText;
    // For this kind strText names the file that holds the text. It is read before the tap, so a
    // file that cannot be read fails the step with the screen untouched.
    if (step.eKind == EStepKind::kTypeSecret) {
        std::string error;
        if (!ReadSecretFile(step.strText, &text, &error)) {
            return Fail(error);
        }
    }
    // The finger opens the keyboard, the keyboard hands over the whole text, "done" closes it.
    box->Retain();
    // The tap runs the console's own touch handlers, which may take the box out of the scene. The
    // reference taken just before keeps it alive for the lines below, so each way out from here
    // has to release it.
    const EResult tapped = Tap(step, scene, box, true);
    if (tapped == EResult::kFail) {
        box->Release();
        return tapped;
    }
    // A delivered tap does not prove that the keyboard opened; without this check the text could
    // go into a box that is not being edited.
    if (EditBox::GetEditingBox() != box) {
        box->Release();
        return Fail("tapping " + step.selector.strText + " did not open its keyboard");
    }
    box->ReplaceText(text);
    text.assign(text.size(), '\0');
    box->CloseKeyboard(EditBox::EndAction::kReturn);
    box->Release();
    return EResult::kYield;
}

// Checks the scene as it is in this turn and fails at once if it differs; WaitFor is the
// counterpart that gives the console time. A met expectation returns kNext, so several in a row
// judge the same frame.
CScenarioPlayer::EResult CScenarioPlayer::Expect(const CScenarioStep& step, Node* scene) {
    switch (step.eKind) {
        case EStepKind::kExpectVisible:
            if (FindVisible(scene, step.selector) == nullptr) {
                return Fail("expected " + step.selector.strText + " to be visible; " +
                            ShownScreens(scene));
            }
            return EResult::kNext;
        case EStepKind::kExpectHidden:
            if (Node* shown = FindVisible(scene, step.selector)) {
                return Fail("expected " + step.selector.strText +
                            " to be hidden, shown: " + Describe(shown));
            }
            return EResult::kNext;
        case EStepKind::kExpectScreen: {
            Node* screen = FindScreen(scene, step.strText);
            if (screen == nullptr || !screen->IsVisibleInTree()) {
                return Fail("expected screen " + step.strText + "; " + ShownScreens(scene));
            }
            return EResult::kNext;
        }
        case EStepKind::kExpectText:
            if (FindVisibleText(scene, step.strText, false) == nullptr) {
                return Fail("expected the text " + Quote(step.strText) + "; " + ShownTexts(scene));
            }
            return EResult::kNext;
        case EStepKind::kExpectNoText:
            if (Node* shown = FindVisibleText(scene, step.strText, false)) {
                return Fail("expected no text " + Quote(step.strText) + ", shown by " +
                            Describe(shown) + ": " + Quote(ShownText(shown).value_or("")));
            }
            return EResult::kNext;
        case EStepKind::kExpectLabel: {
            Node* target = FindVisible(scene, step.selector);
            if (target == nullptr) {
                return Fail("expected " + Quote(step.strText) + " on " + step.selector.strText +
                            ", which is not visible; " + ShownScreens(scene));
            }
            const std::optional<std::string> shown = ShownText(target);
            // No text at all is told apart from an empty text, which is compared like any other.
            if (!shown) {
                return Fail(step.selector.strText + " (" + Describe(target) + ") shows no text");
            }
            // The whole text must be equal: "12" does not match "12 calls".
            if (*shown != step.strText) {
                return Fail("expected " + Quote(step.strText) + ", shown " + Quote(*shown));
            }
            return EResult::kNext;
        }
        default:
            return Fail("not an expectation");
    }
}

// The condition is checked before the time, so it still counts in the turn that finds the deadline
// passed: with a 2000 ms limit, a widget first seen at 2100 ms passes. The failure message names
// the limit, not the time really spent.
CScenarioPlayer::EResult CScenarioPlayer::WaitFor(const CScenarioStep& step, Node* scene,
                                                  double elapsedMs) {
    bool done = false;
    std::string what;
    std::string shown;
    switch (step.eKind) {
        case EStepKind::kWaitVisible:
            done = FindVisible(scene, step.selector) != nullptr;
            what = step.selector.strText + " to be visible";
            shown = ShownScreens(scene) + "; " + ShownTexts(scene);
            break;
        case EStepKind::kWaitHidden: {
            Node* still = FindVisible(scene, step.selector);
            done = still == nullptr;
            what = step.selector.strText + " to be hidden";
            shown = "still shown: " + Describe(still) + "; " + ShownTexts(scene);
            break;
        }
        case EStepKind::kWaitScreen: {
            Node* screen = FindScreen(scene, step.strText);
            // A name that no screen has fails at once instead of using up the time-out. Waiting
            // makes sense only for a screen that is already in the scene but not yet visible.
            if (screen == nullptr) {
                return Fail("there is no screen " + step.strText +
                            "; screens: " + QuoteList([scene] {
                                std::vector<std::string> names;
                                for (Node* child : scene->GetChildren()) {
                                    if (!child->GetName().empty()) {
                                        names.push_back(child->GetName());
                                    }
                                }
                                return names;
                            }()));
            }
            done = screen->IsVisibleInTree();
            what = "screen " + step.strText;
            shown = ShownScreens(scene) + "; " + ShownTexts(scene);
            break;
        }
        default:
            done = FindVisibleText(scene, step.strText, false) != nullptr;
            what = "the text " + Quote(step.strText);
            shown = ShownTexts(scene);
            break;
    }
    if (done) {
        return EResult::kNext;
    }
    if (elapsedMs >= step.nTimeoutMs) {
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f s", step.nTimeoutMs / 1000.0);
        return Fail("waited " + std::string(waited) + " for " + what + "; " + shown);
    }
    return EResult::kWait;
}

// Like Logout, asks in one turn and collects in later ones, so frames go on while the host works.
CScenarioPlayer::EResult CScenarioPlayer::Host(const CScenarioStep& step, double elapsedMs) {
    if (!m_bHostAsked) {
        std::string error;
        if (!m_Host.StartHostCommand(step.strText, &error)) {
            return Fail(error);
        }
        m_bHostAsked = true;
        // Kept for WaitReply, which sends the same command again; a command that could not be
        // started does not replace the earlier one.
        m_strLastCommand = step.strText;
        return EResult::kWait;
    }
    std::optional<std::string> reply = m_Host.TakeHostReply();
    if (!reply) {
        if (elapsedMs >= kHostReplyMs) {
            return Fail("the host did not answer within " + std::to_string(kHostReplyMs / 1000) +
                        " s");
        }
        return EResult::kWait;
    }
    m_bHostAsked = false;
    // Stored before the check for OK, so steps of the on-failure block can still look at a
    // refusal.
    m_strLastReply = *reply;
    m_Host.Print("  host: " + *reply);
    // Only the first two characters decide: "OK" and "OK 3" pass, "ERR no reply" and an empty
    // reply are refused.
    if (reply->compare(0, 2, "OK") != 0) {
        return Fail("the host refused it: " + *reply);
    }
    return EResult::kYield;
}

// Repeats the last host command until a reply holds the wanted text. The command really runs again
// at each poll, so it should be one that only asks for a state.
CScenarioPlayer::EResult CScenarioPlayer::WaitReply(const CScenarioStep& step, double elapsedMs) {
    auto timedOut = [&] {
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f s", step.nTimeoutMs / 1000.0);
        return Fail("waited " + std::string(waited) + " for a reply to " + Quote(m_strLastCommand) +
                    " holding " + Quote(step.strText) + ", the last reply was " +
                    Quote(m_strLastReply));
    };
    if (!m_bHostAsked) {
        // The reply already in hand is tried first, so a host step that returned the text needs no
        // further question.
        if (m_strLastReply.find(step.strText) != std::string::npos) {
            return EResult::kNext;
        }
        if (m_strLastCommand.empty()) {
            return Fail("no host command was given before to ask again");
        }
        if (elapsedMs >= step.nTimeoutMs) {
            return timedOut();
        }
        // The pause runs from the arrival of the last polled reply, not from the question, so a
        // slow host is not asked again any sooner.
        if (m_Host.NowSeconds() - m_fLastPoll < kPollSeconds) {
            return EResult::kWait;
        }
        std::string error;
        if (!m_Host.StartHostCommand(m_strLastCommand, &error)) {
            return Fail(error);
        }
        m_bHostAsked = true;
        return EResult::kWait;
    }
    std::optional<std::string> reply = m_Host.TakeHostReply();
    if (!reply) {
        // A question already out may use the full reply time beyond the step's limit. With a 3000
        // ms limit and a question sent at 2900 ms, a matching reply at 3400 ms passes, while one
        // that does not match times out then.
        return elapsedMs >= step.nTimeoutMs + kHostReplyMs ? timedOut() : EResult::kWait;
    }
    m_bHostAsked = false;
    m_strLastReply = *reply;
    m_fLastPoll = m_Host.NowSeconds();
    // There is no check for OK here: a refusal is just a reply without the text, and polling goes
    // on. Replies that do not match are not printed.
    if (m_strLastReply.find(step.strText) != std::string::npos) {
        m_Host.Print("  host: " + *reply);
        return EResult::kNext;
    }
    return elapsedMs >= step.nTimeoutMs ? timedOut() : EResult::kWait;
}

CScenarioPlayer::EResult CScenarioPlayer::Lifecycle(const CScenarioStep& step, double elapsedMs) {
    const bool toBackground = step.eKind == EStepKind::kBackground;
    // The state is looked at before anything is asked, so a step whose state already holds passes
    // without a request, and a change seen in the turn of the deadline still counts.
    if (m_Host.IsInBackground() == toBackground) {
        m_bLifecycleAsked = false;
        return EResult::kYield;
    }
    if (!m_bLifecycleAsked) {
        m_Host.RequestBackground(toBackground);
        m_bLifecycleAsked = true;
        return EResult::kWait;
    }
    if (elapsedMs >= kLifecycleMs) {
        m_bLifecycleAsked = false;
        return Fail(std::string("the application did not go to the ") +
                    (toBackground ? "background" : "foreground"));
    }
    return EResult::kWait;
}

CScenarioPlayer::EResult CScenarioPlayer::Screenshot(const CScenarioStep& step) {
    std::filesystem::path path(step.strText);
    // A relative path goes below the output folder when there is one, "a/b.png" with "out"
    // becoming "out/a/b.png"; an absolute path is used as it stands.
    if (path.is_relative() && !m_strOutputDir.empty()) {
        path = std::filesystem::path(m_strOutputDir) / path;
    }
    std::string error;
    if (!m_Host.SaveScreenshot(path.string(), &error)) {
        return Fail("the screenshot could not be saved: " + error);
    }
    m_Host.Print("  screenshot " + path.string());
    return EResult::kYield;
}

}  // namespace kavro::desk
