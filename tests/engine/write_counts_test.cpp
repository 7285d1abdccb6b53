// An unchanged screen costs nothing: setters given what the widget already shows do not write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/text.h"
#include "engine/write_stats.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using WriteCountsTest = EngineTest;

// Every case runs the same check: repeating the shown value leaves the counters alone, and a new
// value raises them by exactly one.
TEST_F(WriteCountsTest, EachSetterCountsOnlyRealChanges) {
    Text* label = Text::Create("대기중");
    ImageView* image = ImageView::Create("Textures/Img_Waiting.png");
    Button* button = Button::Create();
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    CheckBox* check = CheckBox::Create();
    ResetGlobalWriteCounts();

    // The counter is a pointer to a member of WriteCounts, so one loop can read a different kind
    // of write for each case. A check box's state is counted as a picture, while titles and edit
    // box text are counted as text.
    struct Case {
        const char* what;
        Node* node;
        std::function<void()> same;     // the value already shown
        std::function<void()> changed;  // a new value
        uint64_t WriteCounts::*counter;
    };
    // Each "same" closure must match what its widget shows when its case starts, so a change to
    // the creation calls above has to be repeated here.
    const Case cases[] = {
        {"label text", label, [&] { label->SetText("대기중"); }, [&] { label->SetText("Preview"); },
         &WriteCounts::text},
        {"picture", image, [&] { image->LoadTexture("Textures/Img_Waiting.png"); },
         [&] { image->LoadTexture("Textures/Img_Calling.png"); }, &WriteCounts::picture},
        {"visibility", label, [&] { label->SetVisible(true); }, [&] { label->SetVisible(false); },
         &WriteCounts::visibility},
        {"button title", button, [&] { button->SetTitleText(""); },
         [&] { button->SetTitleText("끊기"); }, &WriteCounts::text},
        {"edit box text", box, [&] { box->SetText(""); }, [&] { box->SetText("0101234"); },
         &WriteCounts::text},
        {"check box state", check, [&] { check->SetSelected(false); },
         [&] { check->SetSelected(true); }, &WriteCounts::picture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Baselines are taken per case because the label serves two cases and the global total
        // keeps growing across all of them.
        const uint64_t nodeBefore = c.node->GetWriteCounts().*c.counter;
        const uint64_t totalBefore = GetGlobalWriteCounts().Total();
        for (int i = 0; i < 10; ++i) {
            c.same();
        }
        EXPECT_EQ(c.node->GetWriteCounts().*c.counter, nodeBefore);
        // The total would also reveal a write counted under another kind or on another node, which
        // the single counter would miss.
        EXPECT_EQ(GetGlobalWriteCounts().Total(), totalBefore);
        c.changed();
        c.changed();  // the second time it is unchanged again
        EXPECT_EQ(c.node->GetWriteCounts().*c.counter, nodeBefore + 1);
        EXPECT_EQ(GetGlobalWriteCounts().Total(), totalBefore + 1);
    }
}

TEST_F(WriteCountsTest, ARefreshThatFindsNothingNewWritesNothing) {
    // The shape of the console's 0.1-second refresh: copy models into widgets every tick.
    Text* state = Text::Create();
    ImageView* icon = ImageView::Create();
    m_pScene->AddChild(state);
    m_pScene->AddChild(icon);
    std::string model = "대기중";
    std::string picture = "Textures/Img_Waiting.png";
    // The closure holds the strings by reference, so assigning to model later is enough for the
    // next refresh to see it.
    m_pScene->Schedule(
        [&](float) {
            state->SetText(model);
            icon->LoadTexture(picture);
        },
        "refresh", 0.1f);
    StepFrames(6, 1.0f / 60.0f);
    const uint64_t afterFirst = GetGlobalWriteCounts().Total();
    // One text and one picture. The exact figure also requires that creating the empty widgets and
    // adding them to the scene left the global total at zero.
    EXPECT_EQ(afterFirst, 2u);
    // A full second, so about ten refreshes run with unchanged models.
    StepFrames(60, 1.0f / 60.0f);
    EXPECT_EQ(GetGlobalWriteCounts().Total(), afterFirst);
    model = "Preview";
    StepFrames(6, 1.0f / 60.0f);
    // Only the label's text differs; the icon is given the same path again and must not add to the
    // total.
    EXPECT_EQ(GetGlobalWriteCounts().Total(), afterFirst + 1);
    EXPECT_EQ(state->GetWriteCounts().text, 2u);
}

}  // namespace
}  // namespace kavro::engine::test
