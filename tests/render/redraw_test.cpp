// Idle frames draw nothing; any change, an expose or a resize draws the whole frame again.
#include <gtest/gtest.h>

#include "engine/widgets/image_view.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

// Starts each test from a label and a picture that have already been drawn once, so that later
// counts come only from what the test does.
class RedrawTest : public RenderTest {
  protected:
    // The base set-up goes first because the nodes are added to m_pScene. The closing Frame() uses
    // up the redraw caused by adding them.
    void SetUp() override {
        RenderTest::SetUp();
        m_pLabel = Text::Create("대기중", "Fonts/System_Medium.ttf", 28);
        m_pLabel->SetPosition(360, 640);
        m_pScene->AddChild(m_pLabel);
        m_pImage = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 100, 100);
        Frame();
    }
    // The counters keep running across frames, so tests take a starting value and compare against
    // it.
    uint64_t Redraws() const { return m_pRenderer->GetStats().redraws; }
    uint64_t Presents() const { return m_pRenderer->GetStats().presents; }

    Text* m_pLabel = nullptr;
    ImageView* m_pImage = nullptr;
};

TEST_F(RedrawTest, UnchangedFramesNeitherDrawNorPresent) {
    const uint64_t redraws = Redraws();
    const uint64_t presents = Presents();
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ(Redraws(), redraws);
    EXPECT_EQ(Presents(), presents);
    // Compared with a plain 5 rather than a difference: the frame drawn in SetUp() must not have
    // counted as skipped.
    EXPECT_EQ(m_pRenderer->GetStats().skipped, 5u);
}

TEST_F(RedrawTest, WritingWhatIsAlreadyShownDrawsNothing) {
    const uint64_t redraws = Redraws();
    // All three writes repeat the current state: same text, same picture, already visible.
    m_pLabel->SetText("대기중");
    m_pImage->LoadTexture("Textures/Img_White.png");
    m_pImage->SetVisible(true);
    Frame();
    EXPECT_EQ(Redraws(), redraws);
}

TEST_F(RedrawTest, EachChangeDrawsOneFrame) {
    const uint64_t redraws = Redraws();
    m_pLabel->SetText("통화중");
    Frame();
    EXPECT_EQ(Redraws(), redraws + 1);
    // A second frame without a change shows that the first one cleared the pending redraw.
    Frame();
    EXPECT_EQ(Redraws(), redraws + 1);
    m_pImage->SetPositionX(5);
    Frame();
    EXPECT_EQ(Redraws(), redraws + 2);
    // The rasterised text was kept: the old text again needs no new rasterisation.
    const uint64_t rasterised = m_pRenderer->GetStats().textRasterisations;
    // This text was rasterised in SetUp(), and the count was taken after the other text was drawn,
    // so any increase would mean the first result had been dropped.
    m_pLabel->SetText("대기중");
    Frame();
    EXPECT_EQ(m_pRenderer->GetStats().textRasterisations, rasterised);
}

TEST_F(RedrawTest, ExposeAndResizeDrawAgain) {
    uint64_t redraws = Redraws();
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    Frame();
    // The expected count moves up inside the comparison, so each step demands exactly one more
    // redraw than the last.
    EXPECT_EQ(Redraws(), ++redraws);
    m_pRenderer->Invalidate();
    Frame();
    EXPECT_EQ(Redraws(), ++redraws);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    Frame();
    EXPECT_EQ(Redraws(), ++redraws);
    Frame();
    EXPECT_EQ(Redraws(), redraws);
}

TEST_F(RedrawTest, ChangesInsideAScrolledListAreSeen) {
    ScrollView* scroll = ScrollView::Create();
    scroll->SetContentSize(Size(200, 200));
    // The content is 800 high in a view of 200, which leaves 600 units of travel for the jump to
    // use.
    scroll->SetInnerContainerSize(Size(200, 800));
    m_pScene->AddChild(scroll);
    Text* row = Text::Create("1", "Fonts/System_Medium.ttf", 28);
    scroll->AddChild(row);
    Frame();
    uint64_t redraws = Redraws();
    scroll->JumpToBottom();
    Frame();
    EXPECT_EQ(Redraws(), ++redraws);
    // Changed in a frame of its own, so the redraw cannot be credited to the scrolling.
    row->SetText("2");
    Frame();
    EXPECT_EQ(Redraws(), ++redraws);
}

}  // namespace
}  // namespace kavro::engine::render::test
