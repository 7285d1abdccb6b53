// The node tree of the engine layer.
//
// Every screen element is a Node: it has a parent, ordered children, a name and an integer tag
// (the console finds widgets by either), a visibility flag, a local z order (order among its
// siblings) and a global z order (order across the whole scene, used by drawing and touch), a
// position of its anchor point in the parent, a content size, an anchor point, a rotation skew,
// a colour and opacity, and a user-data pointer.
//
// Naming: operations are capitalised words; the lifecycle callbacks that scenes override keep
// their engine names (init, onEnter, onEnterTransitionDidFinish, onExit).
//
// Ownership: a parent holds one reference to each child. RemoveChild with cleanup (the
// default) also stops the child's actions and scheduled callbacks, recursively.
//
// Threads: UI thread only, like every node and widget. Other threads post to UiThreadQueue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/write_stats.h"

namespace kavro::engine {

class Action;
class ChangeSignal;

class Node : public Ref {
  public:
    static constexpr int kInvalidTag = -1;
    // Schedule(): run until unscheduled.
    static constexpr unsigned kRepeatForever = 0xFFFFFFFFu;

    Node() = default;
    static Node* Create();
    ~Node() override;

    // Called once by Create(); subclasses chain to their base first.
    virtual bool init();

    // ---- tree ----------------------------------------------------------------------------
    // Adds child (which must have no parent) on top of the siblings of the same local z order.
    // The overloads set the local z order, the tag or the name on the way.
    void AddChild(Node* child);
    void AddChild(Node* child, int localZOrder);
    void AddChild(Node* child, int localZOrder, int tag);
    void AddChild(Node* child, int localZOrder, const std::string& name);
    virtual void RemoveChild(Node* child, bool cleanup = true);
    virtual void RemoveAllChildren();
    void RemoveFromParent();

    // First direct child with that name / tag; nullptr when none. (A scroll view answers for
    // the children of its inner container.)
    virtual Node* GetChildByName(const std::string& name) const;
    virtual Node* GetChildByTag(int tag) const;
    // Depth-first search below this node (children before grandchildren of later siblings).
    Node* FindDescendantByName(const std::string& name) const;
    Node* FindDescendantByTag(int tag) const;
    // Children in the order they were added (not sorted by z).
    virtual const std::vector<Node*>& GetChildren() const;
    size_t GetChildrenCount() const { return GetChildren().size(); }
    Node* GetParent() const { return m_pParent; }

    // The children this node really holds, in drawing order (stable by local z order): a scroll
    // view's only real child is its inner container. Used by drawing and touch dispatch.
    std::vector<Node*> GetChildrenInDrawOrder() const;

    // ---- identity ------------------------------------------------------------------------
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetName() const { return m_strName; }
    void SetTag(int tag) { m_nTag = tag; }
    int GetTag() const { return m_nTag; }
    void SetUserData(void* data) { m_pUserData = data; }
    void* GetUserData() const { return m_pUserData; }

    // ---- visibility and order ------------------------------------------------------------
    // Counted as a visibility write only when the value changes.
    virtual void SetVisible(bool visible);
    bool IsVisible() const { return m_bVisible; }
    // Visible itself and every ancestor visible.
    bool IsVisibleInTree() const;
    void SetLocalZOrder(int z);
    int GetLocalZOrder() const { return m_nLocalZOrder; }
    void SetGlobalZOrder(float z) { m_fGlobalZOrder = z; }
    float GetGlobalZOrder() const { return m_fGlobalZOrder; }

    // ---- geometry ------------------------------------------------------------------------
    void SetPosition(const Vec2& position) { m_position = position; }
    void SetPosition(float x, float y) { m_position = Vec2(x, y); }
    void SetPositionX(float x) { m_position.x = x; }
    void SetPositionY(float y) { m_position.y = y; }
    const Vec2& GetPosition() const { return m_position; }
    float GetPositionX() const { return m_position.x; }
    float GetPositionY() const { return m_position.y; }
    virtual void SetContentSize(const Size& size);
    const Size& GetContentSize() const { return m_contentSize; }
    // (0, 0) bottom-left, (0.5, 0.5) centre, (1, 1) top-right.
    void SetAnchorPoint(const Vec2& anchor) { m_anchorPoint = anchor; }
    const Vec2& GetAnchorPoint() const { return m_anchorPoint; }
    // Rotation skew in degrees (clockwise): X turns the node's x axis, Y its y axis; a login
    // box is tilted with a rotation skew about x.
    void SetRotationSkewX(float degrees) { m_fRotationSkewX = degrees; }
    float GetRotationSkewX() const { return m_fRotationSkewX; }
    void SetRotationSkewY(float degrees) { m_fRotationSkewY = degrees; }
    float GetRotationSkewY() const { return m_fRotationSkewY; }

    // Local space (0,0)-(w,h) to the parent's space, and to world (scene) space.
    AffineTransform GetNodeToParentTransform() const;
    AffineTransform GetNodeToWorldTransform() const;
    Vec2 ConvertToWorldSpace(const Vec2& local) const;
    Vec2 ConvertToNodeSpace(const Vec2& world) const;
    // The content rectangle in the parent's space / in world space (axis-aligned bounds).
    Rect GetBoundingBox() const;
    Rect GetBoundingBoxWorld() const;
    // True when this node clips its children to its content rectangle (panels, scroll views).
    virtual bool ClipsChildren() const { return false; }

    // ---- colour --------------------------------------------------------------------------
    void SetColor(const Color3B& color) { m_color = color; }
    const Color3B& GetColor() const { return m_color; }
    void SetOpacity(uint8_t opacity) { m_nOpacity = opacity; }
    uint8_t GetOpacity() const { return m_nOpacity; }

    // ---- lifecycle -----------------------------------------------------------------------
    // onEnter: the node joined the running scene; onEnterTransitionDidFinish: the scene is
    // fully shown; onExit: the node left the running scene. Overrides chain to the base.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    bool IsRunning() const { return m_bRunning; }
    // Stops the actions and scheduled callbacks of this node and of its whole subtree.
    void Cleanup();

    // ---- actions (stepped by the Director) -----------------------------------------------
    // Starts the action on this node; returns it. An action runs on one node at a time.
    Action* RunAction(Action* action);
    void StopAction(Action* action);
    void StopAllActions();
    size_t GetNumberOfRunningActions() const;

    // ---- scheduled callbacks (stepped by the Director) -----------------------------------
    // Calls callback(elapsed) every `interval` seconds (0: every step) after `delay` seconds,
    // 1 + repeat times (kRepeatForever: until unscheduled). The key names the callback for this
    // node; scheduling a key again replaces it.
    void Schedule(std::function<void(float)> callback, const std::string& key,
                  float interval = 0.0f, unsigned repeat = kRepeatForever, float delay = 0.0f);
    // Calls callback(elapsed) at the next step and then at every step that finds signal moved
    // (Scheduler::ScheduleOnChange), until unscheduled; signal outlives the node.
    void ScheduleOnChange(std::function<void(float)> callback, const std::string& key,
                          const ChangeSignal& signal);
    void Unschedule(const std::string& key);
    void UnscheduleAll();
    bool IsScheduled(const std::string& key) const;

    // ---- write counters ------------------------------------------------------------------
    const WriteCounts& GetWriteCounts() const { return m_writes; }

  protected:
    // Attaches child into this node's own child list; AddChild ends here. A scroll view
    // overrides it to put the child into its inner container.
    virtual void InsertChild(Node* child, int localZOrder);
    // The real child list (a scroll view's inner container included).
    const std::vector<Node*>& GetOwnChildren() const { return m_children; }
    void DetachChild(Node* child, bool cleanup);
    WriteCounts& MutableWriteCounts() { return m_writes; }

  private:
    // All UI thread.
    Node* m_pParent = nullptr;
    std::vector<Node*> m_children;  // one reference each, in order of addition
    std::string m_strName;
    int m_nTag = kInvalidTag;
    void* m_pUserData = nullptr;
    bool m_bVisible = true;
    bool m_bRunning = false;
    int m_nLocalZOrder = 0;
    float m_fGlobalZOrder = 0.0f;
    Vec2 m_position;
    Size m_contentSize;
    Vec2 m_anchorPoint;
    float m_fRotationSkewX = 0.0f;
    float m_fRotationSkewY = 0.0f;
    Color3B m_color;
    uint8_t m_nOpacity = 255;
    WriteCounts m_writes;
};

}  // namespace kavro::engine
