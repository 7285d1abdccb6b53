// Widget behaviour the console relies on: edit boxes and their delegate, list and scroll view
// geometry, label sizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/list_view.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using WidgetsTest = EngineTest;

// Flattens each callback into one string, so a test can check which calls came, in what order and
// with which text, by a single vector comparison.
struct RecordingDelegate : EditBoxDelegate {
    std::vector<std::string> log;
    void editBoxEditingDidBegin(EditBox* box) override { log.push_back("begin " + box->GetText()); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBox::EndAction action) override {
        log.push_back(action == EditBox::EndAction::kReturn ? "end return" : "end other");
    }
    void editBoxTextChanged(EditBox* box, const std::string& text) override {
        log.push_back("changed " + text);
        // Only a box with this tag is corrected, so the other tests can share the delegate without
        // their text being altered.
        if (box->GetTag() == 12050 && text == "60") {
            box->SetText("55");  // the delegate may correct the box while it is told
        }
    }
    void editBoxReturn(EditBox*) override { log.push_back("return"); }
};

TEST_F(WidgetsTest, EditBoxReportsTheKeyboardSessionToItsDelegate) {
    RecordingDelegate delegate;
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    // With its lower left corner as the anchor, the box spans 0 to 300 by 0 to 80 from the scene's
    // origin, so the tap at (10, 10) lands inside it.
    box->SetAnchorPoint(Vec2(0, 0));
    box->SetDelegate(&delegate);
    m_pScene->AddChild(box);
    Tap(Vec2(10, 10));  // a tap opens the keyboard
    EXPECT_TRUE(box->IsEditing());
    EXPECT_EQ(EditBox::GetEditingBox(), box);
    box->InsertText("ab");
    box->InsertText("c");
    box->DeleteBackward();
    box->SetText("code");  // from code: the delegate is not told
    box->CloseKeyboard(EditBox::EndAction::kReturn);
    // "begin " has nothing after the blank because the box was empty when the keyboard opened.
    // Each insertion or deletion reports the whole resulting text, and closing with kReturn gives
    // two entries, the end action before the return. "code" must not appear.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"begin ", "changed ab", "changed abc",
                                                      "changed ab", "end return", "return"}));
    EXPECT_EQ(EditBox::GetEditingBox(), nullptr);
}

TEST_F(WidgetsTest, EditBoxRulesLimitLengthInCharactersAndLineBreaks) {
    RecordingDelegate delegate;
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    box->SetDelegate(&delegate);
    box->SetMaxLength(3);
    box->SetInputMode(EditBox::InputMode::kSingleLine);
    // The line break has to go before the length is cut: dropping it gives four characters, of
    // which three stay. Cutting first would count the break as the third character and leave only
    // two.
    box->ReplaceText("가나\n다라");  // Hangul: 3 bytes each, counted as one character
    EXPECT_EQ(box->GetText(), "가나다");
    box->SetInputMode(EditBox::InputMode::kAny);
    // Zero means no limit, so all nine characters, line break included, survive under kAny.
    box->SetMaxLength(0);
    box->ReplaceText("memo\nline");
    EXPECT_EQ(box->GetText(), "memo\nline");
    box->SetInputFlag(EditBox::InputFlag::kPassword);
    box->SetText("pw가");
    // One three-byte mark is shown per character, not per byte: the text has five bytes but three
    // characters.
    EXPECT_EQ(box->GetDisplayedText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
}

TEST_F(WidgetsTest, DelegateCorrectionInsideTextChangedSticks) {
    RecordingDelegate delegate;
    EditBox* box = EditBox::Create(Size(56, 56), "Textures/Img_Transparent.png");
    box->SetTag(12050);
    box->SetDelegate(&delegate);
    box->ReplaceText("60");
    EXPECT_EQ(box->GetText(), "55");
    // A single entry shows that the SetText made inside the callback does not call the delegate
    // again. The corrected text must also outlast the return from the callback, rather than being
    // overwritten by the typed "60".
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"changed 60"}));
}

TEST_F(WidgetsTest, OpeningAnotherBoxClosesTheFirst) {
    RecordingDelegate delegate;
    EditBox* a = EditBox::Create(Size(10, 10), "");
    EditBox* b = EditBox::Create(Size(10, 10), "");
    a->SetDelegate(&delegate);
    b->SetDelegate(&delegate);
    a->OpenKeyboard();
    b->OpenKeyboard();
    EXPECT_FALSE(a->IsEditing());
    EXPECT_TRUE(b->IsEditing());
    // The first box is told of its end before the second one begins, so two sessions never
    // overlap. Losing the keyboard this way is not a return, hence "end other" and no "return"
    // entry.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"begin ", "end other", "begin "}));
}

TEST_F(WidgetsTest, ListViewStacksItemsFromTheTopWithItsMargin) {
    ListView* list = ListView::Create();
    list->SetContentSize(Size(500, 300));
    list->SetItemsMargin(4);
    for (int i = 0; i < 3; ++i) {
        Button* row = Button::Create();
        row->SetContentSize(Size(496, 70));
        list->PushBackCustomItem(row);
    }
    // Fits: the container keeps the view's height and the first item is at the top.
    EXPECT_EQ(list->GetInnerContainerSize(), Size(500, 300));
    // Y grows upwards, so the first item's top edge is the container's height. The next top is one
    // row and one margin lower: 300 - 70 - 4 = 226.
    EXPECT_EQ(list->GetItem(0)->GetBoundingBox().GetMaxY(), 300.0f);
    EXPECT_EQ(list->GetItem(1)->GetBoundingBox().GetMaxY(), 226.0f);
    EXPECT_EQ(list->GetIndex(list->GetItem(2)), 2);
    for (int i = 0; i < 3; ++i) {
        Button* row = Button::Create();
        row->SetContentSize(Size(496, 70));
        list->PushBackCustomItem(row);
    }
    // Six items: 6 * 70 + 5 * 4 = 440, taller than the view.
    EXPECT_EQ(list->GetInnerContainerSize().height, 440.0f);
    // Items are placed in the container's coordinates, not the view's. When the container grows to
    // 440, the items already in the list have to move up with its top edge, and the last one ends
    // at 0.
    EXPECT_EQ(list->GetItem(0)->GetBoundingBox().GetMaxY(), 440.0f);
    EXPECT_EQ(list->GetItem(5)->GetBoundingBox().GetMinY(), 0.0f);
    list->RemoveAllItems();
    EXPECT_TRUE(list->GetItems().empty());
    // An empty list falls back to the view's height, not to zero.
    EXPECT_EQ(list->GetInnerContainerSize().height, 300.0f);
}

TEST_F(WidgetsTest, ScrollViewJumpsReportContainerMovedAndStayInRange) {
    ScrollView* view = ScrollView::Create();
    view->SetContentSize(Size(400, 300));
    view->SetInnerContainerSize(Size(1000, 900));
    std::vector<ScrollView::EventType> events;
    view->SetEventListener([&](Ref* sender, ScrollView::EventType type) {
        EXPECT_EQ(sender, view);
        events.push_back(type);
    });
    // The position is that of the container's lower left corner relative to the view. Showing the
    // top therefore needs y = 300 - 900 = -600, and showing the bottom needs y = 0.
    EXPECT_EQ(view->GetInnerContainerPosition(), Vec2(0, -600));  // top-left shown
    view->JumpToBottom();
    EXPECT_EQ(view->GetInnerContainerPosition(), Vec2(0, 0));
    view->JumpToPercentHorizontal(50);
    // Half of the horizontal range of 1000 - 400 = 600 is 300, moved to the left. The vertical
    // position stays as it was.
    EXPECT_EQ(view->GetInnerContainerPosition(), Vec2(-300, 0));
    view->SetInnerContainerPosition(Vec2(-5000, 5000));
    // Each axis is clamped by itself: x to 400 - 1000 = -600, y to 0.
    EXPECT_EQ(view->GetInnerContainerPosition(), Vec2(-600, 0));
    events.clear();
    view->JumpToTopLeft();
    ASSERT_FALSE(events.empty());
    // Only the first event is pinned, so further events may follow it.
    EXPECT_EQ(events.front(), ScrollView::EventType::kContainerMoved);
    EXPECT_EQ(view->GetInnerContainerPosition(), Vec2(0, -600));
    events.clear();
    view->JumpToTopLeft();  // already there: nothing moved, nothing reported
    EXPECT_TRUE(events.empty());
    // An inner container smaller than the view is grown to it.
    view->SetInnerContainerSize(Size(0, 0));
    EXPECT_EQ(view->GetInnerContainerSize(), Size(400, 300));
}

TEST_F(WidgetsTest, ScrollToTopOverTimeIsSteppedByTheDirector) {
    ScrollView* view = ScrollView::Create();
    view->SetContentSize(Size(100, 100));
    view->SetInnerContainerSize(Size(100, 500));
    m_pScene->AddChild(view);
    view->JumpToBottom();
    bool ended = false;
    view->SetEventListener([&](Ref*, ScrollView::EventType type) {
        ended = ended || type == ScrollView::EventType::kAutoscrollEnded;
    });
    view->ScrollToTop(0.5f);
    // Steps of 0.125 are exact in binary floating point, so the sums reach 0.25 and 0.5 without
    // rounding and the positions can be compared exactly. Half the time covers half of the 400
    // units, which also pins a constant speed.
    StepFrames(2, 0.125f);
    EXPECT_EQ(view->GetInnerContainerPosition().y, -200.0f);
    EXPECT_TRUE(view->IsAutoScrolling());
    StepFrames(2, 0.125f);
    EXPECT_EQ(view->GetInnerContainerPosition().y, -400.0f);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(view->IsAutoScrolling());
}

TEST_F(WidgetsTest, LabelSizesToItsTextUnlessGivenAnArea) {
    Text* label = Text::Create("", "Fonts/System_Medium.ttf", 28);
    EXPECT_EQ(label->GetContentSize(), Size(0, 0));
    label->SetText("1.통화성공");
    // Kept as a copy, because the label's own size changes with the next SetText.
    const Size one = label->GetContentSize();
    label->SetText("1.통화성공1.통화성공");
    EXPECT_FLOAT_EQ(label->GetContentSize().width, one.width * 2);
    EXPECT_GT(one.width, 0.0f);
    label->SetContentSize(Size(200, 56));
    // Once an area has been set, the text no longer decides the size; otherwise this one letter
    // would shrink the label.
    label->SetText("x");
    EXPECT_EQ(label->GetContentSize(), Size(200, 56));
}

}  // namespace
}  // namespace kavro::engine::test
