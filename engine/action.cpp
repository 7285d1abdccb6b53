/*
 * Drives timed changes on a node through one cycle: StartWithTarget sets the target and resets
 * progress, Step adds time, IsDone tells the caller when to call Stop. ActionInterval turns
 * elapsed time into a fraction for Update, and the moves turn that fraction into a position.
 * Sequence and RepeatForever put inner actions through the same cycle and pass on their overshoot.
 * An action must therefore be started before it is stepped, and started again before it is reused.
 */
#include "engine/action.h"

#include <algorithm>

#include "engine/node.h"

namespace kavro::engine {

void Action::StartWithTarget(Node* target) {
    m_pTarget = target;
}

void Action::Stop() {
    m_pTarget = nullptr;
}

// ---- ActionInterval --------------------------------------------------------------------

void ActionInterval::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_fElapsed = 0.0f;
}

// A small tolerance, so that 60 steps of 1/60 s finish a one-second action.
bool ActionInterval::IsDone() const {
    return m_fElapsed + 1e-5f >= GetDuration();
}

void ActionInterval::Step(float dt) {
    // A negative dt counts as zero, so elapsed time never runs backwards.
    m_fElapsed += std::max(0.0f, dt);
    const float duration = GetDuration();
    // With a duration of 2 s and 0.5 s elapsed, Update gets 0.25. A zero duration is already done
    // here, so the division is not reached, and the last Update gets exactly 1.
    Update(IsDone() ? 1.0f : m_fElapsed / duration);
}

float ActionInterval::GetOvershoot() const {
    // The tolerance can make the action done slightly before its full duration; the clamp then
    // gives 0 instead of a negative time.
    return IsDone() ? std::max(0.0f, m_fElapsed - GetDuration()) : 0.0f;
}

// ---- MoveTo / MoveBy -------------------------------------------------------------------

MoveTo* MoveTo::Create(float duration, const Vec2& position) {
    return CreateAutoreleased<MoveTo>(duration, position);
}

void MoveTo::StartWithTarget(Node* target) {
    ActionInterval::StartWithTarget(target);
    // Read at start, not at creation, so inside a Sequence the move begins where the previous
    // action left the node.
    m_start = target != nullptr ? target->GetPosition() : Vec2();
}

void MoveTo::Update(float t) {
    if (Node* target = GetTarget()) {
        // The end point is set directly at the end, so rounding in the interpolation cannot leave
        // the node slightly off.
        target->SetPosition(t >= 1.0f ? m_end : m_start + (m_end - m_start) * t);
    }
}

MoveBy* MoveBy::Create(float duration, const Vec2& delta) {
    return CreateAutoreleased<MoveBy>(duration, delta);
}

void MoveBy::StartWithTarget(Node* target) {
    ActionInterval::StartWithTarget(target);
    m_start = target != nullptr ? target->GetPosition() : Vec2();
}

void MoveBy::Update(float t) {
    if (Node* target = GetTarget()) {
        // Computed from the captured start, so rounding does not build up over the steps; a
        // position set by others during the move is overwritten.
        target->SetPosition(m_start + m_delta * t);
    }
}

DelayTime* DelayTime::Create(float duration) {
    return CreateAutoreleased<DelayTime>(duration);
}

// ---- CallFunc --------------------------------------------------------------------------

CallFunc* CallFunc::Create(std::function<void()> fn) {
    return CreateAutoreleased<CallFunc>(std::move(fn));
}

void CallFunc::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_bDone = false;
    m_fOvershoot = 0.0f;
}

void CallFunc::Step(float dt) {
    if (m_bDone) {
        return;
    }
    // Set before the function runs, so a nested Step returns at once instead of calling it again.
    m_bDone = true;
    m_fOvershoot = std::max(0.0f, dt);
    if (m_fn) {
        m_fn();
    }
}

// ---- Sequence --------------------------------------------------------------------------

Sequence* Sequence::Create(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> kept;
    float duration = 0.0f;
    for (FiniteTimeAction* action : actions) {
        if (action != nullptr) {
            kept.push_back(action);
            duration += action->GetDuration();
        }
    }
    auto* sequence = new (std::nothrow) Sequence(kept, duration);
    if (sequence == nullptr) {
        return nullptr;
    }
    // References are taken only once the sequence exists, so a failed allocation leaves none
    // behind. An action listed twice is retained twice, matching the destructor's loop.
    for (FiniteTimeAction* action : kept) {
        action->Retain();
    }
    sequence->Autorelease();
    return sequence;
}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : m_actions) {
        action->Release();
    }
}

void Sequence::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_nCurrent = 0;
    m_fOvershoot = 0.0f;
    if (!m_actions.empty()) {
        m_actions[0]->StartWithTarget(target);
    }
}

void Sequence::Stop() {
    // Earlier actions were stopped as they finished and later ones never started, so only the
    // current one needs stopping.
    if (m_nCurrent < m_actions.size()) {
        m_actions[m_nCurrent]->Stop();
    }
    Action::Stop();
}

bool Sequence::IsDone() const {
    return m_nCurrent >= m_actions.size();
}

void Sequence::Step(float dt) {
    float remaining = std::max(0.0f, dt);
    // With delays of 1.0 s and 0.5 s, a step of 1.2 s finishes the first and gives 0.2 s to the
    // second. The next action is stepped even with 0 s left, so a CallFunc after a delay runs in
    // the same call.
    while (m_nCurrent < m_actions.size()) {
        FiniteTimeAction* current = m_actions[m_nCurrent];
        current->Step(remaining);
        if (!current->IsDone()) {
            return;
        }
        remaining = current->GetOvershoot();
        current->Stop();
        ++m_nCurrent;
        if (m_nCurrent < m_actions.size()) {
            m_actions[m_nCurrent]->StartWithTarget(GetTarget());
        }
    }
    m_fOvershoot = remaining;
}

// ---- RepeatForever ---------------------------------------------------------------------

RepeatForever* RepeatForever::Create(FiniteTimeAction* action) {
    if (action == nullptr) {
        return nullptr;
    }
    auto* repeat = new (std::nothrow) RepeatForever(action);
    if (repeat == nullptr) {
        return nullptr;
    }
    action->Retain();
    repeat->Autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    // Pairs with the Retain in Create; the constructor takes no reference itself.
    m_pInner->Release();
}

void RepeatForever::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_pInner->StartWithTarget(target);
}

void RepeatForever::Stop() {
    m_pInner->Stop();
    Action::Stop();
}

void RepeatForever::Step(float dt) {
    m_pInner->Step(dt);
    // Each pass through the loop consumes one full duration of the inner action, so the loop
    // ends; a zero-length inner action restarts once and waits for the next step.
    while (m_pInner->IsDone()) {
        // Must be read before the restart, which resets the inner action's elapsed time. With a 1
        // s inner action, a step of 2.5 s gives overshoots of 1.5 and 0.5, and the third pass
        // stays at 0.5 s.
        const float overshoot = m_pInner->GetOvershoot();
        m_pInner->Stop();
        m_pInner->StartWithTarget(GetTarget());
        if (m_pInner->GetDuration() <= 0.0f || overshoot <= 0.0f) {
            return;
        }
        m_pInner->Step(overshoot);
    }
}

}  // namespace kavro::engine
