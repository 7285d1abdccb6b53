// Actions: timed changes of a node, stepped by the Director through the ActionManager.
//
// MoveTo / MoveBy move a node over a duration; DelayTime waits; CallFunc runs a function;
// Sequence runs finite actions one after the other (time left over when one finishes is given
// to the next, so a chain of delays keeps exact time); RepeatForever restarts its action each
// time it finishes. An action runs on one node at a time; running it again restarts it.
//
// UI thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace kavro::engine {

class Node;

class Action : public Ref {
  public:
    // Called by the ActionManager when the action starts on target (and on each restart).
    virtual void StartWithTarget(Node* target);
    // Called once when the action is removed (finished or stopped).
    virtual void Stop();
    virtual bool IsDone() const = 0;
    // Advances the action by dt seconds.
    virtual void Step(float dt) = 0;
    Node* GetTarget() const { return m_pTarget; }

    // Actions are made by their Create() factories (autoreleased); init() is their
    // construction hook.
    virtual bool init() { return true; }

  protected:
    Action() = default;

  private:
    Node* m_pTarget = nullptr;  // not retained: the ActionManager retains it
};

// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
  public:
    float GetDuration() const { return m_fDuration; }
    // Time of the last Step that lay beyond the end of the action (0 while running).
    virtual float GetOvershoot() const = 0;

  protected:
    explicit FiniteTimeAction(float duration) : m_fDuration(duration < 0 ? 0 : duration) {}

  private:
    float m_fDuration;
};

// Interpolates over its duration: Update(t) with t from 0 to 1.
class ActionInterval : public FiniteTimeAction {
  public:
    void StartWithTarget(Node* target) override;
    bool IsDone() const override;
    void Step(float dt) override;
    float GetOvershoot() const override;
    float GetElapsed() const { return m_fElapsed; }

  protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
    virtual void Update(float t) = 0;

  private:
    float m_fElapsed = 0.0f;
};

class MoveTo : public ActionInterval {
  public:
    static MoveTo* Create(float duration, const Vec2& position);
    void StartWithTarget(Node* target) override;

    MoveTo(float duration, const Vec2& position) : ActionInterval(duration), m_end(position) {}

  protected:
    void Update(float t) override;

  private:
    Vec2 m_start;
    Vec2 m_end;
};

class MoveBy : public ActionInterval {
  public:
    static MoveBy* Create(float duration, const Vec2& delta);
    void StartWithTarget(Node* target) override;

    MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), m_delta(delta) {}

  protected:
    void Update(float t) override;

  private:
    Vec2 m_start;
    Vec2 m_delta;
};

class DelayTime : public ActionInterval {
  public:
    static DelayTime* Create(float duration);

    explicit DelayTime(float duration) : ActionInterval(duration) {}

  protected:
    void Update(float) override {}
};

// Runs its function on its first step, then is done.
class CallFunc : public FiniteTimeAction {
  public:
    static CallFunc* Create(std::function<void()> fn);
    void StartWithTarget(Node* target) override;
    bool IsDone() const override { return m_bDone; }
    void Step(float dt) override;
    float GetOvershoot() const override { return m_fOvershoot; }

    explicit CallFunc(std::function<void()> fn) : FiniteTimeAction(0.0f), m_fn(std::move(fn)) {}

  private:
    std::function<void()> m_fn;
    bool m_bDone = false;
    float m_fOvershoot = 0.0f;
};

class Sequence : public FiniteTimeAction {
  public:
    // nullptr entries are skipped; the sequence retains its actions.
    static Sequence* Create(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;
    void StartWithTarget(Node* target) override;
    void Stop() override;
    bool IsDone() const override;
    void Step(float dt) override;
    float GetOvershoot() const override { return m_fOvershoot; }

    Sequence(std::vector<FiniteTimeAction*> actions, float duration)
        : FiniteTimeAction(duration), m_actions(std::move(actions)) {}

  private:
    std::vector<FiniteTimeAction*> m_actions;
    size_t m_nCurrent = 0;
    float m_fOvershoot = 0.0f;
};

class RepeatForever : public Action {
  public:
    static RepeatForever* Create(FiniteTimeAction* action);
    ~RepeatForever() override;
    void StartWithTarget(Node* target) override;
    void Stop() override;
    bool IsDone() const override { return false; }
    // An inner action of zero duration runs once per step (never in a tight loop).
    void Step(float dt) override;

    explicit RepeatForever(FiniteTimeAction* action) : m_pInner(action) {}

  private:
    FiniteTimeAction* m_pInner;  // retained
};

}  // namespace kavro::engine
