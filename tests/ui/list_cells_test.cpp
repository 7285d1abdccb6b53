// The cells of the list screens show outside text on one line: a control character from the
// server (a line feed, a carriage return, an escape ...) is drawn as a blank, never as a second
// line over the neighbouring rows; the hidden labels keep the texts as they came, so the key and
// the customer fields still reach the call screen whole.
#include <string>
#include <vector>

#include "engine/text_metrics.h"
#include "scene_fixture.h"
#include "ui/list_kind.h"
#include "ui/list_row_layout.h"
#include "ui/tags.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

struct CCell {
    std::string sent;   // as the server sends it
    std::string shown;  // as the cell shows it
};
const CCell kCells[] = {
    {"A\nB", "A B"},
    {"C\r\nD", "C  D"},
    {"E\tF\v", "E F "},
    {"\x1b[31mred", " [31mred"},
    {std::string("G\0H", 3), "G H"},
    {"I\x7fJ", "I J"},
    {"K\xc2\x85L\xc2\x9f", "K L "},                        // C1 controls: NEL, APC
    {"M\xe2\x80\xa8N\xe2\x80\xa9", "M N "},                // line and paragraph separator
    {"O\xc2\xa0P\xe2\x80\xa6", "O\xc2\xa0P\xe2\x80\xa6"},  // no-break space, ellipsis: kept
    {"한\n글 상담", "한 글 상담"},
    {"\xff\xfe\xc2", "\xff\xfe\xc2"},  // not UTF-8: left to the renderer
    {"", ""},
};

TEST(ListCells, ControlCharactersShowAsBlanks) {
    for (const CCell& c : kCells) {
        EXPECT_EQ(CellText(c.sent), c.shown) << c.sent;
    }
    // Shortened like any other text: ten characters and "...".
    EXPECT_EQ(ShortenedLabel(CellText("12345\n7890AB")), "12345 7890...");
}

class ListCellsTest : public SceneTest {
  protected:
    // The cell texts, one per column, from kCells in turn (column 0 is the row key).
    template <typename Record>
    static Record Filled(const std::string& key, size_t offset) {
        Record record;
        record.m_strField[0] = key;
        for (size_t i = 1; i < record.m_strField.size(); ++i) {
            record.m_strField[i] = kCells[(i + offset) % std::size(kCells)].sent;
        }
        return record;
    }
    static std::string Shown(const std::string& sent) {
        for (const CCell& c : kCells) {
            if (c.sent == sent) {
                return c.shown;
            }
        }
        return "(not in the table)";
    }
    // Every label of row: the text expected for it, and a shown one on one line at most.
    static void ExpectOneLine(Node* row, const std::vector<std::string>& expected) {
        const float oneLine = MeasureText("x", kavro_mobile::kFont, 28.0f).height;
        for (size_t tag = 0; tag < expected.size(); ++tag) {
            auto* label = ChildByTag<Text>(row, static_cast<int>(tag));
            ASSERT_NE(label, nullptr) << tag;
            EXPECT_EQ(label->GetText(), expected[tag]) << tag;
            if (label->GetFontSize() == 28.0f && label->IsVisible()) {
                EXPECT_LE(MeasureText(label->GetText(), kavro_mobile::kFont, 28.0f).height, oneLine)
                    << tag << ": " << label->GetText();
            }
        }
    }
    CSceneWidgets& W() { return SceneWidgets(*m_pScene); }
};

TEST_F(ListCellsTest, CustomerListCellsKeepToOneLineAndTheirCompanionsKeepTheText) {
    const std::string key = "K\n1";
    SceneWidgets(*m_pScene).m_nListKind = kReservationList;
    m_pScene->SetListDataHeader();
    m_pScene->ShowCustomerList(kReservationList, {Filled<ListData>(key, 0)});
    ASSERT_EQ(W().m_pListDataScroll->GetChildrenCount(), 1u);
    Node* row = W().m_pListDataScroll->GetChildren().front();
    const ListData& record = *W().m_vtListData.front();
    std::vector<std::string> expected = {key};  // the hidden key, as it came
    for (size_t i = 1; i < ListData::kFieldCount; ++i) {
        expected.push_back(Shown(record.m_strField[i]));
    }
    ExpectOneLine(row, expected);
    for (int i = 4; i <= 7; ++i) {
        auto* whole = ChildByTag<Text>(row, i + 20);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->GetText(), record.m_strField[static_cast<size_t>(i)]);
    }
    auto* keyLabel = ChildByTag<Text>(row, 0);
    ASSERT_NE(keyLabel, nullptr);
    EXPECT_FALSE(keyLabel->IsVisible());

    // Tapping the row hands the customer fields and the key on whole.
    m_pScene->touchEvent(static_cast<Widget*>(row), Widget::TouchEventType::kEnded);
    EXPECT_EQ(m_pScene->GetSelectKey(), key);
    for (size_t box = 1; box <= 4; ++box) {
        EXPECT_EQ(W().m_vtCallInfoEdit[box]->GetText(), record.m_strField[box + 3]) << box;
    }
}

TEST_F(ListCellsTest, HistoryAndInformationCellsKeepToOneLine) {
    auto history = std::make_shared<LobbyListResultData>(Filled<LobbyListResultData>("H\n0", 3));
    m_pScene->ShowCallHistory({history});
    ASSERT_EQ(W().m_pLobbyScroll->GetChildrenCount(), 1u);
    std::vector<std::string> expected;
    for (const std::string& field : history->m_strField) {
        expected.push_back(field == "H\n0" ? "H 0" : Shown(field));
    }
    ExpectOneLine(W().m_pLobbyScroll->GetChildren().front(), expected);

    const InformationQueryData info = Filled<InformationQueryData>("I\r7", 5);
    m_pScene->ShowInformationRows({info});
    ASSERT_EQ(W().m_pInfoQueryScroll->GetChildrenCount(), 1u);
    Node* row = W().m_pInfoQueryScroll->GetChildren().front();
    expected = {"I\r7", "1"};  // the hidden key as it came, then the row number
    for (size_t i = 1; i < InformationQueryData::kFieldCount; ++i) {
        expected.push_back(ShortenedLabel(Shown(info.m_strField[i])));
    }
    ExpectOneLine(row, expected);
    for (int tag = 9; tag <= 13; ++tag) {
        auto* whole = ChildByTag<Text>(row, tag + 20);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->GetText(), info.m_strField[static_cast<size_t>(tag - 1)]);
    }
}

TEST_F(ListCellsTest, TitleCellsKeepToOneLine) {
    m_pScene->ShowPreviewTitles({{"2025\n신규", "1234"}});
    m_pScene->ShowCompletedTitles({{"완료\x1b", "7\n"}});
    ExpectOneLine(W().m_pSelectPreviewList->GetItems().at(0), {"2025 신규", "1,234"});
    ExpectOneLine(W().m_pCallCompletedList->GetItems().at(0), {"완료 ", "7 "});
}

}  // namespace
}  // namespace kavro::ui::test
