#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/action.h"
#include "engine/debug_log.h"
#include "engine/director.h"

namespace kavro::engine {

namespace {

// Calls fn on each node of a snapshot of the list, keeping each alive meanwhile, so callbacks
// that add or remove children do not disturb the iteration.
template <typename Fn>
void ForEachSnapshot(const std::vector<Node*>& nodes, Fn fn) {
    // Every node is retained before the first call, since one callback may drop a later sibling. A
    // node removed during the pass is still visited.
    std::vector<Node*> snapshot(nodes);
    for (Node* n : snapshot) {
        n->Retain();
    }
    for (Node* n : snapshot) {
        fn(n);
    }
    for (Node* n : snapshot) {
        n->Release();
    }
}

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

}  // namespace

Node* Node::Create() {
    return CreateAutoreleased<Node>();
}

// Callbacks are filed under this pointer, so they must go before the memory does. A child may
// outlive its parent through another reference, hence its back pointer is cleared before the
// release.
Node::~Node() {
    Director::Instance().GetScheduler().UnscheduleAllForTarget(this);
    for (Node* child : m_children) {
        child->m_pParent = nullptr;
        child->Release();
    }
    m_children.clear();
}

bool Node::init() {
    return true;
}

// ---- tree ------------------------------------------------------------------------------

void Node::AddChild(Node* child) {
    if (child != nullptr) {
        AddChild(child, child->GetLocalZOrder());
    }
}

// A null child or the node itself is ignored silently; a child that has a parent is logged and
// refused, so moving a node means removing it first.
void Node::AddChild(Node* child, int localZOrder) {
    if (child == nullptr || child == this) {
        return;
    }
    if (child->m_pParent != nullptr) {
        DebugLog("Node::AddChild: child \"%s\" (tag %d) already has a parent; not added",
                 child->m_strName.c_str(), child->m_nTag);
        return;
    }
    InsertChild(child, localZOrder);
}

void Node::AddChild(Node* child, int localZOrder, int tag) {
    // Checked ahead of the call below so that a child refused for having a parent keeps its old
    // tag.
    if (child != nullptr && child->m_pParent == nullptr) {
        child->SetTag(tag);
    }
    AddChild(child, localZOrder);
}

void Node::AddChild(Node* child, int localZOrder, const std::string& name) {
    if (child != nullptr && child->m_pParent == nullptr) {
        child->SetName(name);
    }
    AddChild(child, localZOrder);
}

// The child is fully linked before onEnter, so its callbacks can already reach the parent. Under a
// parent that is not running the callbacks wait for the parent's own onEnter.
void Node::InsertChild(Node* child, int localZOrder) {
    child->Retain();
    child->m_pParent = this;
    child->m_nLocalZOrder = localZOrder;
    m_children.push_back(child);
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::RemoveChild(Node* child, bool cleanup) {
    if (child != nullptr && child->m_pParent == this) {
        DetachChild(child, cleanup);
    }
}

void Node::DetachChild(Node* child, bool cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        return;
    }
    if (child->m_bRunning) {
        child->onExit();
    }
    // Without cleanup the child keeps its actions and scheduled callbacks, ready to be added
    // again.
    if (cleanup) {
        child->Cleanup();
    }
    // onExit may have changed the list; find the child again.
    it = std::find(m_children.begin(), m_children.end(), child);
    // If a callback has already detached the child, the list's reference went with it and must not
    // be released twice. Release comes last because it may destroy the child.
    if (it != m_children.end()) {
        m_children.erase(it);
        child->m_pParent = nullptr;
        child->Release();
    }
}

void Node::RemoveAllChildren() {
    ForEachSnapshot(m_children, [this](Node* child) {
        // An earlier child's callbacks may have detached this one or moved it elsewhere. Children
        // added during the pass are not in the snapshot and stay.
        if (child->m_pParent == this) {
            DetachChild(child, true);
        }
    });
}

// The parent may hold the last reference, so this node can be gone when the call returns.
void Node::RemoveFromParent() {
    if (m_pParent != nullptr) {
        m_pParent->RemoveChild(this, true);
    }
}

Node* Node::GetChildByName(const std::string& name) const {
    for (Node* child : m_children) {
        if (child->m_strName == name) {
            return child;
        }
    }
    return nullptr;
}

// Tags start as kInvalidTag (-1), so asking for -1 finds the first child without a tag.
Node* Node::GetChildByTag(int tag) const {
    for (Node* child : m_children) {
        if (child->m_nTag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::FindDescendantByName(const std::string& name) const {
    // GetChildren is virtual, so an override decides which children are searched. With children A
    // and X, where A also holds an X, the X inside A is found first.
    for (Node* child : GetChildren()) {
        if (child->m_strName == name) {
            return child;
        }
        if (Node* found = child->FindDescendantByName(name)) {
            return found;
        }
    }
    return nullptr;
}

Node* Node::FindDescendantByTag(int tag) const {
    for (Node* child : GetChildren()) {
        if (child->m_nTag == tag) {
            return child;
        }
        if (Node* found = child->FindDescendantByTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

const std::vector<Node*>& Node::GetChildren() const {
    return m_children;
}

// Sorts a copy, leaving m_children in order of addition. Children a, b, c with z 0, -1, 0 come out
// as b, a, c.
std::vector<Node*> Node::GetChildrenInDrawOrder() const {
    std::vector<Node*> ordered(m_children);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Node* a, const Node* b) {
        return a->m_nLocalZOrder < b->m_nLocalZOrder;
    });
    return ordered;
}

// ---- visibility ------------------------------------------------------------------------

void Node::SetVisible(bool visible) {
    if (m_bVisible == visible) {
        return;
    }
    m_bVisible = visible;
    detail::CountVisibilityWrite(m_writes);
}

bool Node::IsVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->m_pParent) {
        if (!n->m_bVisible) {
            return false;
        }
    }
    return true;
}

void Node::SetLocalZOrder(int z) {
    // No re-sort is needed, as the draw order is computed at each request.
    m_nLocalZOrder = z;
}

// ---- geometry --------------------------------------------------------------------------

void Node::SetContentSize(const Size& size) {
    m_contentSize = size;
}

AffineTransform Node::GetNodeToParentTransform() const {
    // The x axis turned clockwise by the x rotation skew, the y axis by the y rotation skew.
    const float rx = m_fRotationSkewX * kDegToRad;
    const float ry = m_fRotationSkewY * kDegToRad;
    // (a, b) is the turned x axis and (c, d) the turned y axis. Equal skews give a plain rotation,
    // unequal ones a shear.
    AffineTransform t;
    t.a = std::cos(rx);
    t.b = -std::sin(rx);
    t.c = std::sin(ry);
    t.d = std::cos(ry);
    const float ax = m_anchorPoint.x * m_contentSize.width;
    const float ay = m_anchorPoint.y * m_contentSize.height;
    // Chosen so that the anchor lands on m_position: size 100x40, anchor (0.5, 0.5) and position
    // (200, 100) without skew give (150, 80).
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::GetNodeToWorldTransform() const {
    AffineTransform t = GetNodeToParentTransform();
    for (const Node* p = m_pParent; p != nullptr; p = p->m_pParent) {
        // The ancestor goes on the left, so a point passes through this node's transform first and
        // the root's last.
        t = p->GetNodeToParentTransform().Concat(t);
    }
    return t;
}

Vec2 Node::ConvertToWorldSpace(const Vec2& local) const {
    return GetNodeToWorldTransform().Apply(local);
}

Vec2 Node::ConvertToNodeSpace(const Vec2& world) const {
    // Needs an invertible transform: a node's determinant is the cosine of the difference of its
    // skews, so skews 90 degrees apart flatten it.
    return GetNodeToWorldTransform().Invert().Apply(world);
}

// Covers this node's own content size; children that stick out do not widen it.
Rect Node::GetBoundingBox() const {
    return GetNodeToParentTransform().ApplyToRect(
        Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

Rect Node::GetBoundingBoxWorld() const {
    return GetNodeToWorldTransform().ApplyToRect(
        Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

// ---- lifecycle -------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter: a child added from now on is entered by InsertChild, and one
    // added earlier by the snapshot, so neither is missed.
    m_bRunning = true;
    ForEachSnapshot(m_children, [](Node* child) { child->onEnter(); });
}

void Node::onEnterTransitionDidFinish() {
    ForEachSnapshot(m_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExit() {
    // Children leave first, while this node still counts as running.
    ForEachSnapshot(m_children, [](Node* child) { child->onExit(); });
    m_bRunning = false;
}

void Node::Cleanup() {
    StopAllActions();
    UnscheduleAll();
    ForEachSnapshot(m_children, [](Node* child) { child->Cleanup(); });
}

// ---- actions and scheduling ------------------------------------------------------------

Action* Node::RunAction(Action* action) {
    if (action != nullptr) {
        Director::Instance().GetActionManager().AddAction(action, this);
    }
    return action;
}

void Node::StopAction(Action* action) {
    // An action running on another node is left alone.
    if (action != nullptr && action->GetTarget() == this) {
        Director::Instance().GetActionManager().RemoveAction(action);
    }
}

void Node::StopAllActions() {
    Director::Instance().GetActionManager().RemoveAllActionsFromTarget(this);
}

size_t Node::GetNumberOfRunningActions() const {
    return Director::Instance().GetActionManager().GetNumberOfRunningActionsInTarget(this);
}

void Node::Schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned repeat, float delay) {
    // The key is paired with this node, so two nodes can use the same key independently.
    Director::Instance().GetScheduler().Schedule(std::move(callback), this, key, interval, repeat,
                                                 delay);
}

void Node::ScheduleOnChange(std::function<void(float)> callback, const std::string& key,
                            const ChangeSignal& signal) {
    Director::Instance().GetScheduler().ScheduleOnChange(std::move(callback), this, key, signal);
}

void Node::Unschedule(const std::string& key) {
    Director::Instance().GetScheduler().Unschedule(key, this);
}

void Node::UnscheduleAll() {
    Director::Instance().GetScheduler().UnscheduleAllForTarget(this);
}

bool Node::IsScheduled(const std::string& key) const {
    return Director::Instance().GetScheduler().IsScheduled(key, this);
}

}  // namespace kavro::engine
