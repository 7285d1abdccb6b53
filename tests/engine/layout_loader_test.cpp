// The layout loader builds what a file describes and fails cleanly, naming the file and the
// widget, on every kind of bad file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/action_timeline.h"
#include "engine/file_utils.h"
#include "engine/layout/layout_loader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using LayoutLoaderTest = EngineTest;

// A layout document around one root widget (JSON text).
std::string Doc(const std::string& root, const std::string& extra = "") {
    // Both arguments are pasted in verbatim, so `extra` has to bring its own leading comma, as the
    // timeline case does with `, "timeline": ...`. It lands beside "root" in the outer object, not
    // inside the root widget.
    return R"({"format": "kavro-layout", "version": 1, "root": )" + root + extra + "}";
}

TEST_F(LayoutLoaderTest, BuildsTheTreeWithItsProperties) {
    // In a raw string the `\n` of the caption stays a backslash and an n, which the JSON parser
    // turns into a line break. The expected caption further down is an ordinary literal, where the
    // compiler does the same.
    const std::string text = Doc(R"({"kind": "node", "name": "Screen", "children": [
        {"kind": "panel", "tag": 0, "size": [720, 1280], "children": [
          {"kind": "button", "name": "Bt_Call", "tag": 1101, "position": [10, 20],
           "size": [140, 80], "anchor": [0, 0], "normal": "Textures/Img_Button_N.png",
           "scale9": true, "capInsets": [4, 4, 4, 4],
           "children": [{"kind": "text", "tag": 0, "text": "전화\n걸기",
                         "font": "Fonts/System_Medium.ttf", "fontSize": 26}]},
          {"kind": "scrollview", "name": "Rows", "size": [300, 200], "innerSize": [300, 800],
           "direction": "both", "scrollBar": false, "visible": false}
        ]}]})");
    LayoutNodeResult result = LayoutLoader::CreateNodeFromText(text, "csd/Test.csb");
    ASSERT_TRUE(result.ok()) << result.error;
    // The panel has no name in the text, so its tag is the handle used to reach it.
    Node* panel = result.root->GetChildByTag(0);
    ASSERT_NE(panel, nullptr);
    // The cast gives null both for a child that was not found and for one of another class, so the
    // assertion after it covers both before the pointer is used.
    auto* button = dynamic_cast<Button*>(panel->GetChildByName("Bt_Call"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTag(), 1101);
    // With the anchor at [0, 0] the position is the corner of the box itself, so position and size
    // appear here unchanged.
    EXPECT_EQ(button->GetBoundingBox(), Rect(10, 20, 140, 80));
    EXPECT_EQ(button->GetNormalPicture(), "Textures/Img_Button_N.png");
    EXPECT_TRUE(button->IsScale9Enabled());
    EXPECT_EQ(button->GetCapInsets(), (Insets{4, 4, 4, 4}));
    auto* caption = dynamic_cast<Text*>(button->GetChildByTag(0));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetText(), "전화\n걸기");
    EXPECT_EQ(caption->GetFontSize(), 26.0f);
    auto* rows = dynamic_cast<ScrollView*>(panel->GetChildByName("Rows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->IsVisible());
    EXPECT_FALSE(rows->IsScrollBarEnabled());
    // The text does not mention clipping: a scroll view built from a file has it on without being
    // asked.
    EXPECT_TRUE(rows->IsClippingEnabled());
    EXPECT_EQ(rows->GetInnerContainerSize(), Size(300, 800));
    // y grows upwards, so showing the top of an 800 high container in a 200 high view puts its
    // lower edge at 200 - 800 = -600.
    EXPECT_EQ(rows->GetInnerContainerPosition().y, -600.0f);  // the top is shown
}

TEST_F(LayoutLoaderTest, AMissingFileFailsNamingIt) {
    LayoutNodeResult result = LayoutLoader::CreateNode("csd/NoSuchScreen.csb");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("csd/NoSuchScreen.csb"), std::string::npos) << result.error;
    LayoutTimelineResult timeline = LayoutLoader::CreateTimeline("csd/NoSuchScreen.csb");
    EXPECT_FALSE(timeline.ok());
    EXPECT_NE(timeline.error.find("csd/NoSuchScreen.csb"), std::string::npos);
}

TEST_F(LayoutLoaderTest, ABadFileFailsNamingTheFileAndTheWidget) {
    struct Case {
        // Not just a label: the loop below compares it to pick out the one case in which the node
        // loader succeeds, so rename it in both places.
        const char* what;
        std::string text;
        std::vector<std::string> mentions;  // what the message must name
    };
    // Left open on purpose inside the panel's child list. Each case that uses it adds one widget
    // and then `]}]}` to close panel and screen. Messages give the widget's path, using the name
    // where there is one and otherwise # with the tag: the unnamed panel with tag 0 makes
    // "Screen/#0/Bt_Login".
    const std::string screen = R"({"kind": "node", "name": "Screen", "children": [
        {"kind": "panel", "tag": 0, "children": [)";
    const Case cases[] = {
        {"cut off",
         R"({"format": "kavro-layout", "version": 1, "root": {"kind": "node")",
         {"malformed"}},
        {"not JSON", "<layout/>", {"malformed"}},
        {"empty", "", {"malformed"}},
        {"top level not an object", "[1, 2]", {"malformed"}},
        {"wrong format",
         R"({"format": "other", "version": 1, "root": {"kind": "node"}})",
         {"format"}},
        {"no root", R"({"format": "kavro-layout", "version": 1})", {"root"}},
        {"unknown widget kind",
         Doc(screen + R"({"kind": "buton", "name": "Bt_Login"}]}]})"),
         {"Screen/#0/Bt_Login", "unknown widget kind \"buton\""}},
        {"missing kind", Doc(screen + R"({"tag": 100}]}]})"), {"Screen/#0/#100", "kind"}},
        {"mistyped property",
         Doc(screen + R"({"kind": "text", "name": "Txt", "text": 5}]}]})"),
         {"Screen/#0/Txt", "\"text\""}},
        {"misspelt property",
         Doc(screen + R"({"kind": "image", "name": "Img", "pictrue": "x"}]}]})"),
         {"Screen/#0/Img", "unknown property \"pictrue\""}},
        {"missing picture",
         Doc(screen + R"({"kind": "image", "name": "Img",
                                  "picture": "Textures/Nope.png"}]}]})"),
         {"Screen/#0/Img", "Textures/Nope.png"}},
        {"tag out of range",
         Doc(screen + R"({"kind": "node", "name": "N", "tag": 9999999999}]}]})"),
         {"Screen/#0/N", "tag"}},
        {"children not a list",
         Doc(R"({"kind": "node", "name": "Screen", "children": 3})"),
         {"Screen", "children"}},
        {"bad size",
         Doc(screen + R"({"kind": "panel", "name": "P", "size": [1]}]}]})"),
         {"Screen/#0/P", "size"}},
        {"timeline target missing",
         Doc(R"({"kind": "node", "name": "Screen"})",
             R"(, "timeline": {"duration": 10, "tracks": [
              {"target": "Img_Gone", "property": "visible", "frames": [{"frame": 0, "visible": true}]}]})"),
         {"Img_Gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The timeline loader reads the whole file too; both must fail the same way.
        LayoutNodeResult node = LayoutLoader::CreateNodeFromText(c.text, "csd/Broken.csb");
        LayoutTimelineResult timeline =
            LayoutLoader::CreateTimelineFromText(c.text, "csd/Broken.csb");
        EXPECT_FALSE(timeline.ok());
        // A track whose target does not exist leaves the widget tree intact, so here only the
        // timeline loader reports an error, and its message is the one checked below.
        const bool nodeMustFail = std::string(c.what) != "timeline target missing";
        EXPECT_EQ(node.ok(), !nodeMustFail);
        const std::string& error = nodeMustFail ? node.error : timeline.error;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the message begins with the file name.
        EXPECT_EQ(error.rfind("csd/Broken.csb: ", 0), 0u) << error;
        for (const std::string& m : c.mentions) {
            EXPECT_NE(error.find(m), std::string::npos) << "missing \"" << m << "\" in: " << error;
        }
    }
}

TEST_F(LayoutLoaderTest, DeepNestingIsRefusedNotOverflowed) {
    // The brackets balance and the innermost list is empty, so the text is well-formed JSON and
    // its depth is the only reason to refuse it. Unbounded recursion would crash the test program
    // instead of failing an expectation.
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text += R"({"kind": "node", "children": [)";
    }
    for (int i = 0; i < 10000; ++i) {
        text += "]}";
    }
    LayoutNodeResult result = LayoutLoader::CreateNodeFromText(Doc(text), "csd/Deep.csb");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("csd/Deep.csb"), std::string::npos);
}

TEST_F(LayoutLoaderTest, AFileOnDiskIsFoundUnderTheResourceRoot) {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/kavro_layout_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string root = dir;
    ASSERT_TRUE(std::filesystem::create_directories(root + "/csd"));
    // Each stream is a temporary that is flushed and closed at the end of its statement, so the
    // files are complete before the loader opens them.
    std::ofstream(root + "/csd/One.csb") << Doc(R"({"kind": "node", "name": "One"})");
    std::ofstream(root + "/csd/Bad.csb") << "{ nope";
    FileUtils::SetResourceRoot(root);
    LayoutNodeResult one = LayoutLoader::CreateNode("csd/One.csb");
    ASSERT_TRUE(one.ok()) << one.error;
    EXPECT_EQ(one.root->GetName(), "One");
    LayoutNodeResult bad = LayoutLoader::CreateNode("csd/Bad.csb");
    EXPECT_FALSE(bad.ok());
    EXPECT_NE(bad.error.find("csd/Bad.csb: malformed"), std::string::npos) << bad.error;
    // A directory can be removed only when it is empty, hence files first, then csd, then the
    // root.
    std::remove((root + "/csd/One.csb").c_str());
    std::remove((root + "/csd/Bad.csb").c_str());
    std::remove((root + "/csd").c_str());
    std::remove(root.c_str());
}

}  // namespace
}  // namespace kavro::engine::test
