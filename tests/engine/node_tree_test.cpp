// The node tree: look-ups by name and tag, visibility, ownership and lifecycle, world boxes.
#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/node_path.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using NodeTreeTest = EngineTest;

// The third argument of AddChild is a name when it is a string and a tag when it is a number. The
// grandchild gets both, its name on adding and its tag afterwards, so each kind of look-up can be
// seen to stop at direct children.
TEST_F(NodeTreeTest, FindsDirectChildrenByNameAndTagButNotGrandchildren) {
    Node* parent = Node::Create();
    Node* a = Node::Create();
    Node* b = Node::Create();
    Node* grandchild = Node::Create();
    parent->AddChild(a, 0, "A");
    parent->AddChild(b, 0, 7);
    a->AddChild(grandchild, 0, "Deep");
    grandchild->SetTag(42);

    EXPECT_EQ(parent->GetChildByName("A"), a);
    EXPECT_EQ(parent->GetChildByTag(7), b);
    EXPECT_EQ(parent->GetChildByName("Deep"), nullptr);
    EXPECT_EQ(parent->GetChildByTag(42), nullptr);
    EXPECT_EQ(parent->GetChildByName("missing"), nullptr);
    // The recursive helpers do reach it.
    EXPECT_EQ(parent->FindDescendantByName("Deep"), grandchild);
    // Starting from the same parent, the recursive search goes through the first child to reach
    // the tag that GetChildByTag just missed.
    EXPECT_EQ(parent->FindDescendantByTag(42), grandchild);
    EXPECT_EQ(grandchild->GetParent(), a);
}

// A path is a chain of direct-child look-ups separated by slashes. A plain segment is matched as a
// name and one starting with # as a tag, so "Img_Border/#0/Txt_Title" goes root, border, panel
// with tag 0, title.
TEST_F(NodeTreeTest, NodePathsNameChildrenByNameOrTagFromTheRoot) {
    Node* root = Node::Create();
    Node* border = Node::Create();
    Node* panel = Node::Create();
    Node* title = Node::Create();
    root->AddChild(border, 0, "Img_Border");
    border->AddChild(panel, 0, 0);
    panel->AddChild(title, 0, "Txt_Title");

    EXPECT_EQ(ResolveNodePath(root, ""), root);
    EXPECT_EQ(ResolveNodePath(root, "Img_Border"), border);
    EXPECT_EQ(ResolveNodePath(root, "Img_Border/#0"), panel);
    EXPECT_EQ(ResolveNodePath(root, "Img_Border/#0/Txt_Title"), title);
    // The first path names a node that exists, but two levels too deep to be a direct child of the
    // root. The later ones check that a tag segment is digits and nothing else, with no letter,
    // trailing character or space, and that a number too large for a 32-bit tag is a miss and does
    // not wrap round to some other tag.
    for (const char* missing :
         {"Txt_Title", "Img_Border/#1", "Img_Border/#0/Nothing", "Img_Border/#x", "Img_Border/#0x",
          "Img_Border/# 0", "Img_Border/#99999999999"}) {
        EXPECT_EQ(ResolveNodePath(root, missing), nullptr) << missing;
    }
    // A null root gives null, so the result of an earlier look-up can be passed in without a check
    // of its own.
    EXPECT_EQ(ResolveNodePath(nullptr, "Img_Border"), nullptr);
}

TEST_F(NodeTreeTest, FirstOfTwinsWinsAndUntaggedNodesAreNotTagZero) {
    Node* parent = Node::Create();
    Node* untagged = Node::Create();
    Node* first = Node::Create();
    Node* second = Node::Create();
    // The untagged node is added first on purpose. If a new node's tag were 0, the look-up below
    // would return this one instead of the tagged node behind it.
    parent->AddChild(untagged);
    parent->AddChild(first, 0, 0);
    parent->AddChild(second, 0, 0);
    EXPECT_EQ(parent->GetChildByTag(0), first);
    EXPECT_EQ(untagged->GetTag(), Node::kInvalidTag);
}

TEST_F(NodeTreeTest, VisibilityInTreeFollowsEveryAncestor) {
    Node* root = Node::Create();
    Node* mid = Node::Create();
    Node* leaf = Node::Create();
    root->AddChild(mid);
    mid->AddChild(leaf);
    EXPECT_TRUE(leaf->IsVisibleInTree());
    mid->SetVisible(false);
    // IsVisible reports the node's own flag, which hiding the parent leaves alone. That is why
    // showing the parent again is enough to bring the leaf back.
    EXPECT_TRUE(leaf->IsVisible());
    EXPECT_FALSE(leaf->IsVisibleInTree());
    mid->SetVisible(true);
    EXPECT_TRUE(leaf->IsVisibleInTree());
}

TEST_F(NodeTreeTest, ParentKeepsChildAliveAndRemovalWithCleanupStopsItsWork) {
    Node* parent = Node::Create();
    // The parent must be in the running scene, or the child would not be running and its removal
    // would have nothing to stop.
    m_pScene->AddChild(parent);
    Node* child = Node::Create();
    parent->AddChild(child);
    child->Retain();  // observe it after removal
    // Draining drops the references the pool still holds for newly created nodes, so the count
    // below shows only lasting owners.
    AutoreleasePool::Instance().Drain();
    EXPECT_EQ(child->GetReferenceCount(), 2u);  // parent + us
    EXPECT_TRUE(child->IsRunning());

    int calls = 0;
    child->Schedule([&calls](float) { ++calls; }, "tick", 0.0f);
    parent->RemoveChild(child);
    EXPECT_FALSE(child->IsRunning());
    EXPECT_EQ(child->GetParent(), nullptr);
    // Removal gave up the parent's reference, and the one taken by Retain is all that keeps the
    // child valid for these checks.
    EXPECT_EQ(child->GetReferenceCount(), 1u);
    // The callback is scheduled with interval 0 and three frames are run, so a schedule that had
    // survived the removal would show up in the count.
    StepFrames(3, 0.1f);
    EXPECT_EQ(calls, 0);
    child->Release();
}

// The probe counts lifecycle calls, each after passing the call on to Node. It hangs below a
// holder, so its counts move only if entering and leaving travel down the subtree.
TEST_F(NodeTreeTest, AddingToARunningSceneEntersTheWholeSubtree) {
    struct Probe : Node {
        int entered = 0;
        int finished = 0;
        int exited = 0;
        void onEnter() override {
            Node::onEnter();
            ++entered;
        }
        void onEnterTransitionDidFinish() override {
            Node::onEnterTransitionDidFinish();
            ++finished;
        }
        void onExit() override {
            Node::onExit();
            ++exited;
        }
    };
    Node* holder = Node::Create();
    auto* probe = new Probe();
    // A node made with new starts with a reference owned by its creator. Autorelease hands that to
    // the pool, so the test needs no Release for it.
    probe->Autorelease();
    holder->AddChild(probe);
    EXPECT_EQ(probe->entered, 0);
    m_pScene->AddChild(holder);
    EXPECT_EQ(probe->entered, 1);
    EXPECT_EQ(probe->finished, 1);
    // The extra reference keeps the probe readable after its holder has left the scene, and the
    // Release at the end balances it.
    probe->Retain();
    holder->RemoveFromParent();
    EXPECT_EQ(probe->exited, 1);
    probe->Release();
}

TEST_F(NodeTreeTest, WorldBoxAccountsForAnchorsAndEveryParent) {
    Node* outer = Node::Create();
    outer->SetPosition(100, 200);
    Node* inner = Node::Create();
    inner->SetContentSize(Size(50, 20));
    inner->SetAnchorPoint(Vec2(0.5f, 0.5f));
    inner->SetPosition(10, 10);
    outer->AddChild(inner);
    // Half of 50 x 20 is (25, 10), so the inner box starts at (10 - 25, 10 - 10) = (-15, 0) within
    // its parent. Adding the parent's (100, 200) gives (85, 200).
    EXPECT_EQ(inner->GetBoundingBoxWorld(), Rect(85, 200, 50, 20));
    // The box's bottom-left corner maps to (0, 0), so node space is measured from that corner and
    // not from the anchor point.
    EXPECT_EQ(inner->ConvertToNodeSpace(Vec2(85, 200)), Vec2(0, 0));
}

// Children added to the view really hang under its inner container, yet look-up, count and removal
// are asked of the view. The container is not counted as a child, and clearing the view empties it
// without removing it.
TEST_F(NodeTreeTest, ScrollViewAnswersForItsInnerContainer) {
    ScrollView* view = ScrollView::Create();
    view->SetContentSize(Size(100, 100));
    Button* row = Button::Create();
    view->AddChild(row, 0, 4100);
    EXPECT_EQ(row->GetParent(), view->GetInnerContainer());
    EXPECT_EQ(view->GetChildByTag(4100), row);
    EXPECT_EQ(view->GetChildrenCount(), 1u);
    view->RemoveAllChildren();
    EXPECT_EQ(view->GetChildrenCount(), 0u);
    EXPECT_NE(view->GetInnerContainer(), nullptr);  // the container itself stays
}

TEST_F(NodeTreeTest, AChildThatAlreadyHasAParentIsNotAddedTwice) {
    Node* a = Node::Create();
    Node* b = Node::Create();
    Node* child = Node::Create();
    a->AddChild(child);
    // The second parent is refused and the first keeps the child. Moving a node therefore takes a
    // removal before the new AddChild.
    b->AddChild(child);
    EXPECT_EQ(child->GetParent(), a);
    EXPECT_EQ(b->GetChildrenCount(), 0u);
}

}  // namespace
}  // namespace kavro::engine::test
