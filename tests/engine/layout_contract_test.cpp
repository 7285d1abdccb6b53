// The shipped layout files against the widget contract of the main scene: every name, tag,
// widget kind and parent relation that the scene looks up must exist, be unique among its
// siblings (a look-up must not depend on which of two twins comes first), and be touchable
// where the scene installs its touch handler.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/action_timeline.h"
#include "engine/layout/layout_loader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/list_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

// What a contract row expects a widget to be. IsKind decides which classes satisfy a value, and
// KindName gives its wording in failure messages, so a new value needs a case in both.
enum class Kind {
    kNode,
    kPanel,
    kFrame,
    kButton,
    kText,
    kImage,
    kCheckBox,
    kSlider,
    kScroll,
    kList,
    kProgress
};

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::kNode:
            return "node";
        case Kind::kPanel:
            return "panel";
        case Kind::kFrame:
            return "frame";
        case Kind::kButton:
            return "button";
        case Kind::kText:
            return "text label";
        case Kind::kImage:
            return "image";
        case Kind::kCheckBox:
            return "check box";
        case Kind::kSlider:
            return "slider";
        case Kind::kScroll:
            return "scroll view";
        case Kind::kList:
            return "list view";
        case Kind::kProgress:
            return "progress bar";
    }
    // Reached only for a value outside the enumeration. Leaving out a default case lets compilers
    // warn when a new Kind is not handled above.
    return "?";
}

// Tests by dynamic_cast, so a subclass passes as its base unless it is excluded explicitly. A null
// node fails every kind except kNode, which accepts anything, so callers check for null first.
bool IsKind(Node* node, Kind kind) {
    switch (kind) {
        case Kind::kNode:
            return true;
        case Kind::kPanel:
            // A scroll view can also pass the cast to Panel, so it is ruled out here; its own
            // kinds are kScroll and kList.
            return dynamic_cast<Panel*>(node) != nullptr &&
                   dynamic_cast<ScrollView*>(node) == nullptr;
        case Kind::kFrame:  // a picture or a panel that hosts an edit box or a field
            // Wider than kPanel and kImage: either class will do, and scroll views are not ruled
            // out.
            return dynamic_cast<ImageView*>(node) != nullptr ||
                   dynamic_cast<Panel*>(node) != nullptr;
        case Kind::kButton:
            return dynamic_cast<Button*>(node) != nullptr;
        case Kind::kText:
            return dynamic_cast<Text*>(node) != nullptr;
        case Kind::kImage:
            return dynamic_cast<ImageView*>(node) != nullptr;
        case Kind::kCheckBox:
            return dynamic_cast<CheckBox*>(node) != nullptr;
        case Kind::kSlider:
            return dynamic_cast<Slider*>(node) != nullptr;
        case Kind::kScroll:
            // A list view can also pass as a scroll view. Ruling it out keeps a list from
            // satisfying a row that asks for a plain scroll view.
            return dynamic_cast<ScrollView*>(node) != nullptr &&
                   dynamic_cast<ListView*>(node) == nullptr;
        case Kind::kList:
            return dynamic_cast<ListView*>(node) != nullptr;
        case Kind::kProgress:
            return dynamic_cast<ProgressBar*>(node) != nullptr;
    }
    return false;
}

// Means that the tag is not checked. Zero could not serve for this, because some rows really
// require tag 0, such as Node_Title in ListData.
constexpr int kAnyTag = -2;

// One row of the contract. Rows are filled by position, so the order of the fields matters, and a
// row may stop after kind: it then asks for neither touch nor a certain tag.
struct Expect {
    const char* screen;  // layout file csd/<screen>.csb
    // From the layout root ("root/...") or the screen panel, its child tag 0 ("panel/...");
    // segments are names or "#tag", each a direct child of the one before.
    std::string path;
    Kind kind;
    bool touch = false;  // the scene binds touchEvent to it
    int tag = kAnyTag;   // the tag a named widget must carry
};

// Expands "#first..#last" rows of one kind.
void AddTagRange(std::vector<Expect>& out, const char* screen, const std::string& prefix, int first,
                 int last, Kind kind, bool touch) {
    // Both ends are included, so 1105 to 1114 adds ten rows; a first above last adds none.
    for (int tag = first; tag <= last; ++tag) {
        // The tag field keeps its default, because the path already selects the widget by that
        // tag.
        out.push_back({screen, prefix + "#" + std::to_string(tag), kind, touch});
    }
}

// Builds the table anew on each call: the single rows first, then the runs of consecutive tags. A
// tag is given only where the path finds the widget by name; a row ending in "#tag" has checked it
// by being found.
std::vector<Expect> Contract() {
    std::vector<Expect> e = {
        // Login panel.
        {"LoginScene", "panel/Txt_Version", Kind::kText},
        {"LoginScene", "panel/#100", Kind::kButton, true},
        {"LoginScene", "panel/#101", Kind::kButton, true},
        {"LoginScene", "panel/#104", Kind::kButton, true},
        // Lobby root.
        {"LobbyScene", "root/SidePanel", Kind::kPanel},
        {"LobbyScene", "root/SidePanel/Img_Selected", Kind::kImage},
        {"LobbyScene", "root/SidePanel/Ch_AutoCall", Kind::kCheckBox, true, 1124},
        {"LobbyScene", "root/SidePanel/Txt_AutoCall", Kind::kText},
        {"LobbyScene", "root/UserInformationPanel", Kind::kPanel},
        {"LobbyScene", "root/UserInformationPanel/Txt_Agent", Kind::kText},
        {"LobbyScene", "root/UserInformationPanel/Txt_State", Kind::kText},
        {"LobbyScene", "root/UserInformationPanel/Img_State", Kind::kImage},
        {"LobbyScene", "root/UserInformationPanel/Img_Record", Kind::kImage},
        {"LobbyScene", "root/UserInformationPanel/Txt_Record_Title", Kind::kText},
        {"LobbyScene", "root/UserInformationPanel/Txt_Record", Kind::kText},
        // Lobby panel.
        {"LobbyScene", "panel/CallHistory", Kind::kPanel},
        {"LobbyScene", "panel/CallHistory/Panel_Title/Node_Title", Kind::kNode},
        {"LobbyScene", "panel/CallHistory/Img_Border/ScrollView_Result", Kind::kScroll},
        {"LobbyScene", "panel/CallResultPanel", Kind::kPanel},
        {"LobbyScene", "panel/CallResultPanel/#0/#2", Kind::kImage},
        {"LobbyScene", "panel/ButtonPanel", Kind::kPanel},
        {"LobbyScene", "panel/ButtonPanel/Bt_Call", Kind::kButton, true, 1101},
        {"LobbyScene", "panel/ButtonPanel/Bt_Call/#0", Kind::kText},
        {"LobbyScene", "panel/ButtonPanel/Ch_TwoNumber", Kind::kCheckBox, true, 1123},
        {"LobbyScene", "panel/CallInformationPanel", Kind::kPanel},
        {"LobbyScene", "panel/CallInformationPanel/Img_CallNumber_Bg", Kind::kFrame},
        {"LobbyScene", "panel/CallInformationPanel/Img_Customer_0", Kind::kFrame},
        {"LobbyScene", "panel/CallInformationPanel/Img_Customer_1", Kind::kFrame},
        {"LobbyScene", "panel/CallInformationPanel/Img_Customer_2", Kind::kFrame},
        {"LobbyScene", "panel/CallInformationPanel/Img_Customer_3", Kind::kFrame},
        {"LobbyScene", "panel/CallAddResultPanel", Kind::kPanel},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallResMemo", Kind::kFrame},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallMainResultType/Txt_Data", Kind::kText,
         true, 1150},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallSubResultType/Txt_Data", Kind::kText, true,
         1151},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallResDate/Txt_Data", Kind::kText, true,
         1152},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallResHour/Txt_Data", Kind::kText, true,
         1153},
        {"LobbyScene", "panel/CallAddResultPanel/Img_CallResMin/Txt_Data", Kind::kText, true, 1154},
        // Other screens.
        {"NoTouchArea", "panel", Kind::kPanel},
        {"PreviewData", "panel/Img_Preview/#3150", Kind::kText, true},
        {"ListData", "panel/Img_Border/#0", Kind::kScroll},
        {"ListData", "panel/Panel_Title/Node_Title", Kind::kNode, false, 0},
        {"SelectPreviewData", "panel/List_Data", Kind::kList},
        {"SelectPreviewData", "panel/#3101", Kind::kButton, true},
        {"ListPopup", "panel/#0", Kind::kPanel},
        {"ListPopup", "panel/#2101", Kind::kButton, true},
        {"CallAgain", "panel/#5101", Kind::kButton, true},
        {"CallAgain", "panel/#5102", Kind::kButton, true},
        {"ExitAndLogoutPopup", "panel/Txt_Title", Kind::kText},
        {"ExitAndLogoutPopup", "panel/Bt_Action", Kind::kButton, true, 8100},
        {"ExitAndLogoutPopup", "panel/Bt_Action/#0", Kind::kText},
        {"ExitAndLogoutPopup", "panel/#8101", Kind::kButton, true},
        {"CallCompleted", "panel/lst_Data", Kind::kList},
        {"CallCompleted", "panel/#4", Kind::kFrame},
        {"CallCompleted", "panel/#5", Kind::kFrame},
        {"CallCompleted", "panel/#6101", Kind::kButton, true},
        {"CallCompleted", "panel/#6102", Kind::kButton, true},
        {"InformationQuery", "panel/Panel_Title", Kind::kNode, false, 1},
        {"InformationQuery", "panel/Panel_Title/Node_Title", Kind::kNode, false, 0},
        {"InformationQuery", "panel/Img_Border/#0", Kind::kScroll},
        {"InformationQuery", "panel/Img_CallNumber_Bg", Kind::kFrame},
        {"InformationQuery", "panel/#7101", Kind::kButton, true},
        {"InformationQuery", "panel/#7102", Kind::kButton, true},
        {"MessageBox", "panel/#1", Kind::kText},
        {"MessageBox", "panel/#9100", Kind::kButton, true},
        {"MessageBox", "panel/#9101", Kind::kButton, true},
        {"MessageBox", "panel/#9100/#0", Kind::kText},
        {"MessageBox", "panel/#2", Kind::kProgress},
        {"MessageBox", "panel/#3", Kind::kText},
        {"OptionPopup", "panel/Img_Alarm_Bg/#10200", Kind::kCheckBox, true},
        {"OptionPopup", "panel/Img_Data_Send/#10201", Kind::kCheckBox, true},
        {"OptionPopup", "panel/Img_Record_Bg/#10202", Kind::kCheckBox, true},
        {"OptionPopup", "panel/Img_FreeDisk/#10203", Kind::kCheckBox, true},
        {"OptionPopup", "panel/Img_FreeDisk/#10300", Kind::kSlider, true},
        {"OptionPopup", "panel/Img_FreeDisk/#1", Kind::kText},
        {"OptionPopup", "panel/Img_Server_IP/Img_Bg_IP", Kind::kFrame},
        {"OptionPopup", "panel/Img_Device_Info/#10", Kind::kText},
        {"OptionPopup", "panel/Img_Device_Info/#11", Kind::kText},
        {"OptionPopup", "panel/Img_Device_Info/#12", Kind::kText},
        {"OptionPopup", "panel/#10100", Kind::kButton, true},
        {"OptionPopup", "panel/#10101", Kind::kButton, true},
        {"InOption", "panel/#10", Kind::kFrame},
        {"InOption", "panel/#11", Kind::kFrame},
        {"EraseRecord", "panel/#20", Kind::kFrame},
        {"EraseRecord", "panel/#21", Kind::kFrame},
        {"EraseRecord", "panel/#11100", Kind::kButton, true},
        {"EraseRecord", "panel/#11101", Kind::kButton, true},
    };
    AddTagRange(e, "LobbyScene", "root/SidePanel/", 1105, 1114, Kind::kButton, true);
    AddTagRange(e, "LobbyScene", "root/", 1120, 1122, Kind::kButton, true);
    // Bt_Call, listed above by name with tag 1101, lies in this range too. Since a tag must be
    // unique among siblings, both rows have to lead to the same button.
    AddTagRange(e, "LobbyScene", "panel/ButtonPanel/", 1100, 1104, Kind::kButton, true);
    AddTagRange(e, "LobbyScene", "panel/CallHistory/Panel_Title/Node_Title/", 0, 4, Kind::kText,
                false);
    // Twelve titles, tags 0 to 11. These rows prove that the titles exist and are text labels;
    // that there are no further ones is checked by ColumnTitlesHaveTheCountsTheListsNeed.
    AddTagRange(e, "ListData", "panel/Panel_Title/Node_Title/", 0, 11, Kind::kText, false);
    AddTagRange(e, "InformationQuery", "panel/Panel_Title/Node_Title/", 0, 13, Kind::kText, false);
    AddTagRange(e, "CallAgain", "panel/", 9, 15, Kind::kFrame, false);
    AddTagRange(e, "InOption", "panel/", 12100, 12104, Kind::kButton, true);
    return e;
}

// The screens that the fixture loads. A screen named in Contract has to be listed here as well, or
// Resolve finds no root for it. Loading has no contract row, but its root is checked along with
// the others.
const std::vector<std::string>& AllScreens() {
    static const std::vector<std::string> screens = {
        "LoginScene",        "LobbyScene", "NoTouchArea", "PreviewData",        "ListData",
        "SelectPreviewData", "ListPopup",  "CallAgain",   "ExitAndLogoutPopup", "CallCompleted",
        "InformationQuery",  "MessageBox", "Loading",     "OptionPopup",        "InOption",
        "EraseRecord"};
    return screens;
}

// Loads all screens afresh for each test and keeps their root nodes by screen name, so tests can
// inspect them without adding them to the running scene.
class LayoutContractTest : public EngineTest {
  protected:
    void SetUp() override {
        // Has to come first: it sets the resource root from which the relative csd/ paths are
        // loaded.
        EngineTest::SetUp();
        for (const std::string& screen : AllScreens()) {
            const std::string file = "csd/" + screen + ".csb";
            LayoutNodeResult result = LayoutLoader::CreateNode(file);
            // A failure here ends SetUp and skips the test body, but TearDown still runs. It then
            // releases just the roots that were stored before the failure.
            ASSERT_TRUE(result.ok()) << result.error;
            // These roots have no parent to hold them, so the map takes its own reference;
            // otherwise a drain of the autorelease pool could free them during a test.
            result.root->Retain();
            m_roots[screen] = result.root;
        }
    }
    void TearDown() override {
        // Gives back the one reference taken per root in SetUp, while the engine is still up; the
        // base TearDown follows.
        for (auto& [screen, root] : m_roots) {
            root->Release();
        }
        m_roots.clear();
        EngineTest::TearDown();
    }

    // Resolves a contract path; on failure says which segment is missing or ambiguous.
    Node* Resolve(const Expect& e, std::string& problem) {
        // at() throws for a screen that is missing from AllScreens, instead of quietly adding a
        // null root as operator[] would.
        Node* node = m_roots.at(e.screen);
        size_t start = 0;
        bool first = true;
        // After the last segment start is one past the size, which ends the loop. For "panel/#0",
        // of size 8, the segments start at 0 and 6, and then start becomes 9.
        while (start <= e.path.size()) {
            size_t end = e.path.find('/', start);
            if (end == std::string::npos) {
                end = e.path.size();
            }
            const std::string segment = e.path.substr(start, end - start);
            start = end + 1;
            // The first segment is no child look-up; it picks the starting node. "root" stays at
            // the layout root and "panel" moves to its child with tag 0. A path of just "panel"
            // therefore returns the screen panel itself, as the NoTouchArea row needs.
            if (first) {
                first = false;
                if (segment == "root") {
                    continue;
                }
                if (segment != "panel") {
                    problem = "path must start with root or panel";
                    return nullptr;
                }
                Node* panel = node->GetChildByTag(0);
                if (panel == nullptr) {
                    problem = "no screen panel (child tag 0 of the root)";
                    return nullptr;
                }
                node = panel;
                continue;
            }
            const bool byTag = segment[0] == '#';
            // What follows the # must begin with a number, since std::stoi throws otherwise.
            const int tag = byTag ? std::stoi(segment.substr(1)) : 0;
            // Counts the matches among the direct children instead of relying on a look-up, which
            // returns one child and does not tell that there are two.
            int matches = 0;
            for (Node* child : node->GetChildren()) {
                if (byTag ? child->GetTag() == tag : child->GetName() == segment) {
                    ++matches;
                }
            }
            // Zero and several matches are both failures, and the count in the message tells a
            // missing widget from an ambiguous one.
            if (matches != 1) {
                problem = "\"" + segment + "\" found " + std::to_string(matches) + " times";
                return nullptr;
            }
            // Exactly one child matches at this point, so the look-up can return no other.
            node = byTag ? node->GetChildByTag(tag) : node->GetChildByName(segment);
        }
        return node;
    }

    std::map<std::string, Node*> m_roots;  // retained
};

TEST_F(LayoutContractTest, EveryListedWidgetExistsWithItsKindParentAndTag) {
    for (const Expect& e : Contract()) {
        // Adds the screen and path to each failure reported in this pass; the checks below do not
        // name the row themselves.
        SCOPED_TRACE(std::string(e.screen) + ": " + e.path);
        std::string problem;
        Node* node = Resolve(e, problem);
        // A missing widget ends the whole test, so later rows go unchecked until it is found. A
        // wrong kind, tag or touch setting is reported and the loop goes on.
        ASSERT_NE(node, nullptr) << problem;
        EXPECT_TRUE(IsKind(node, e.kind)) << "expected a " << KindName(e.kind);
        if (e.tag != kAnyTag) {
            EXPECT_EQ(node->GetTag(), e.tag);
        }
        if (e.touch) {
            // Touch settings belong to Widget, not Node, so a row with touch set also requires the
            // node to be a widget, whatever its kind allows.
            auto* widget = dynamic_cast<Widget*>(node);
            ASSERT_NE(widget, nullptr);
            EXPECT_TRUE(widget->IsTouchEnabled()) << "the scene binds touchEvent here";
        }
    }
}

TEST_F(LayoutContractTest, EveryRootHoldsItsScreenUnderTagZeroAndOnlyTheBlockerStartsHidden) {
    for (const std::string& screen : AllScreens()) {
        SCOPED_TRACE(screen);
        Node* root = m_roots.at(screen);
        EXPECT_NE(root->GetChildByTag(0), nullptr);
        // One comparison covers both cases: the expected value is false for NoTouchArea and true
        // for any other screen.
        EXPECT_EQ(root->IsVisible(), screen != "NoTouchArea");
    }
}

TEST_F(LayoutContractTest, TheBlockerPanelCoversTheScreenAtGlobalZ10000AndSwallows) {
    auto* panel = dynamic_cast<Widget*>(m_roots.at("NoTouchArea")->GetChildByTag(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetGlobalZOrder(), 10000.0f);
    EXPECT_TRUE(panel->IsTouchEnabled());
    EXPECT_TRUE(panel->IsSwallowTouches());
    // The box has to contain the whole design area from (0, 0) to (720, 1280); it may reach beyond
    // it, hence the inequalities.
    const Rect box = panel->GetBoundingBoxWorld();
    EXPECT_LE(box.GetMinX(), 0.0f);
    EXPECT_LE(box.GetMinY(), 0.0f);
    EXPECT_GE(box.GetMaxX(), 720.0f);
    EXPECT_GE(box.GetMaxY(), 1280.0f);
}

TEST_F(LayoutContractTest, EveryCountRowHoldsItsLabelAtTagOneThenZero) {
    Node* rows = m_roots.at("LobbyScene")->GetChildByTag(0)->GetChildByName("CallResultPanel");
    ASSERT_NE(rows, nullptr);
    // Without this an empty panel would pass, because the loop below would have nothing to check.
    ASSERT_FALSE(rows->GetChildren().empty());
    // The scene takes every child as a row, in order: row i has tag i.
    for (size_t i = 0; i < rows->GetChildren().size(); ++i) {
        Node* row = rows->GetChildren()[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(row->GetTag(), static_cast<int>(i));
        // The label sits two levels down, at tag 1 and then tag 0 of the row. The Contract table
        // looks into row 0 only, for its image, so the labels of the rows are covered here.
        Node* holder = row->GetChildByTag(1);
        ASSERT_NE(holder, nullptr);
        // dynamic_cast of a null pointer gives null, so a missing label and one of the wrong class
        // both fail here.
        EXPECT_NE(dynamic_cast<Text*>(holder->GetChildByTag(0)), nullptr);
    }
}

TEST_F(LayoutContractTest, ColumnTitlesHaveTheCountsTheListsNeed) {
    // The path starts below the screen panel and consists of names, without the "panel" prefix and
    // "#tag" form that Resolve understands.
    struct Titles {
        const char* screen;
        std::vector<std::string> path;
        size_t count;
    };
    const Titles cases[] = {
        {"LobbyScene", {"CallHistory", "Panel_Title", "Node_Title"}, 5},
        {"ListData", {"Panel_Title", "Node_Title"}, 12},
        {"InformationQuery", {"Panel_Title", "Node_Title"}, 14},
    };
    for (const Titles& c : cases) {
        SCOPED_TRACE(c.screen);
        Node* node = m_roots.at(c.screen)->GetChildByTag(0);
        for (const std::string& name : c.path) {
            // Checked before each step down and once more after the loop, so a missing name fails
            // the test instead of being dereferenced.
            ASSERT_NE(node, nullptr);
            node = node->GetChildByName(name);
        }
        ASSERT_NE(node, nullptr);
        // An exact count, not a minimum. Together with the tag ranges in Contract it leaves no
        // room for an extra child: ListData has tags 0 to 11 and twelve children.
        EXPECT_EQ(node->GetChildren().size(), c.count);
    }
    // The ListData key column is hidden by its title's x of 0.
    Node* listTitles = m_roots.at("ListData")->GetChildByTag(0)->GetChildByName("Panel_Title");
    ASSERT_NE(listTitles, nullptr);
    // The first tag 0 is Node_Title, the second the title of column 0.
    EXPECT_EQ(listTitles->GetChildByTag(0)->GetChildByTag(0)->GetPositionX(), 0.0f);
    // A counterexample: column 8 has a real position, so the 0 above is a property of the key
    // column and not of all titles.
    EXPECT_GT(listTitles->GetChildByTag(0)->GetChildByTag(8)->GetPositionX(), 0.0f);
}

TEST_F(LayoutContractTest, TheLoadingTimelineLoadsFromTheSameFile) {
    // Takes the same path that SetUp passed to CreateNode, so one file has to yield both the node
    // tree and its timeline.
    LayoutTimelineResult result = LayoutLoader::CreateTimeline("csd/Loading.csb");
    ASSERT_TRUE(result.ok()) << result.error;
    // A timeline without tracks would play but change nothing on the screen.
    EXPECT_FALSE(result.timeline->GetTracks().empty());
    // Playing goes by name and an unknown name is refused, so the file must define an animation
    // called exactly "loading".
    EXPECT_TRUE(result.timeline->GetAnimationInfo("loading").has_value());
}

}  // namespace
}  // namespace kavro::engine::test
