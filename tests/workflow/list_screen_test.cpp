// The list screens with rows the test hands over directly: the column layout per list kind,
// skipped short rows, the first completed row's results, the title rows and the numbering of
// the information query.
#include "tests/workflow/workflow_fixture.h"
#include "workflow/list_queries.h"

namespace kavro::workflow::test {
namespace {

using namespace kavro::engine;

using ListScreenTest = WorkflowTest;

// Row(3, "K1") gives K1, K1-1, K1-2. The key is always there, and the number behind it tells the
// column of a value.
std::vector<std::string> Row(size_t columns, const std::string& key) {
    std::vector<std::string> row{key};
    for (size_t c = 1; c < columns; ++c) {
        row.push_back(key + "-" + std::to_string(c));
    }
    return row;
}

TEST_F(ListScreenTest, TheColumnTitlesCloseUpForEachListKind) {
    const std::vector<float>& x = SceneWidgets(*m_pScene).m_vtColumnX;
    ASSERT_EQ(x.size(), 12u);
    struct CCase {
        int kind;
        std::vector<int> hidden;
        float shift;
        float width;
    };
    const float shift = x[3] - x[1];
    const CCase cases[] = {
        {4, {0, 8, 9, 10, 11}, 0.0f, x[8]},
        {3, {0, 1, 2, 8, 9, 10, 11}, shift, x[8] - shift},
        {8, {0, 1, 2}, shift, x[11] + 270.0f - shift},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SceneWidgets(*m_pScene).m_nListKind = c.kind;
        m_pScene->SetListDataHeader();
        for (int i = 0; i < 12; ++i) {
            Node* title = SceneWidgets(*m_pScene).m_pListDataTitleNode->GetChildByTag(i);
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), i) != c.hidden.end();
            EXPECT_EQ(title->IsVisible(), !hidden) << i;
            EXPECT_EQ(title->GetPositionX(), hidden ? 0.0f : x[static_cast<size_t>(i)] - c.shift)
                << i;
        }
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pListDataScroll->GetInnerContainerSize().width,
                  c.width);
    }
}

TEST_F(ListScreenTest, ShortRowsAreSkippedAndLoggedTheOthersDrawn) {
    SceneWidgets(*m_pScene).m_nListKind = 8;
    m_pScene->SetListDataHeader();
    kavro::workflow::SampleAddListData(*m_pScene, SceneWidgets(*m_pScene).m_nListKind.load(),
                                       {Row(9, "SHORT"), Row(10, "K1"), Row(10, "K2"), {"x"}});
    ASSERT_EQ(SceneWidgets(*m_pScene).m_vtListData.size(), 2u);
    EXPECT_EQ(ListColumn(0), (std::vector<std::string>{"K1", "K2"}));
    // The first drawn row gives the last results, not the skipped one before it.
    EXPECT_EQ(m_pScene->GetLastCallResult(), "K1-8");
    EXPECT_EQ(m_pScene->GetLastConsultResult(), "K1-9");
    EXPECT_NE(LogText().find("SampleAddListData skipped row 0: 9 columns, 10 needed"),
              std::string::npos);
    EXPECT_NE(LogText().find("SampleAddListData skipped row 3: 1 columns, 10 needed"),
              std::string::npos);

    kavro::workflow::SampleAddLobbyListData(*m_pScene, {Row(4, "H0"), Row(5, "H1")});
    ASSERT_EQ(m_pScene->GetLobbyResult().size(), 1u);
    EXPECT_EQ(m_pScene->GetLastCallResult(), "H1-2");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 1u);
}

TEST_F(ListScreenTest, TitleRowsShowTheirCountsAndFreeTheirRecords) {
    // The vector owns the record. AddPreviewList turns it into a row and empties the vector, so
    // the same title is not added twice by a later call.
    SceneWidgets(*m_pScene).m_vtTitleCount.push_back(
        std::make_unique<TitleCountData>(TitleCountData{"큰제목", "1234567"}));
    m_pScene->AddPreviewList();
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_vtTitleCount.empty());
    Node* preview = SceneWidgets(*m_pScene).m_pSelectPreviewList->GetItems().at(0);
    auto* previewCount = dynamic_cast<Text*>(preview->GetChildByTag(1));
    ASSERT_NE(previewCount, nullptr);
    // The preview chooser groups the digits of the count, while the completed list below shows the
    // same count as it came.
    EXPECT_EQ(previewCount->GetText(), "1,234,567");
    EXPECT_EQ(preview->GetContentSize().width, 496.0f);

    SceneWidgets(*m_pScene).m_vtTitleCount.push_back(
        std::make_unique<TitleCountData>(TitleCountData{"D반", "1234567"}));
    m_pScene->AddCallCompletedList();
    Node* completed = SceneWidgets(*m_pScene).m_pCallCompletedList->GetItems().at(0);
    auto* completedCount = dynamic_cast<Text*>(completed->GetChildByTag(1));
    ASSERT_NE(completedCount, nullptr);
    EXPECT_EQ(completedCount->GetText(), "1234567");
    EXPECT_EQ(completed->GetTag(), 6100);
}

TEST_F(ListScreenTest, InformationRowsAreNumberedOnAcrossReplies) {
    // The short row takes no number: I1 is 1 and I2 is 2. The second reply goes on with 3, because
    // the rows of the first are still in the view.
    kavro::workflow::SampleAddInformationQuery(*m_pScene,
                                               {Row(13, "I1"), Row(12, "SHORT"), Row(13, "I2")});
    kavro::workflow::SampleAddInformationQuery(*m_pScene, {Row(13, "I3")});
    std::vector<std::string> numbers;
    for (Node* row : SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildren()) {
        numbers.push_back(dynamic_cast<Text*>(row->GetChildByTag(1))->GetText());
    }
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
    m_pScene->InformationQueryRemoveAllChildren();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildrenCount(), 0u);
    // Removing the rows also brings the inner height back to that of the view, so no empty scroll
    // range is left behind.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetInnerContainerSize().height,
              SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetContentSize().height);
}

}  // namespace
}  // namespace kavro::workflow::test
