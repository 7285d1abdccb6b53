// Reply rows to row records, title items, shortened labels and the row geometry of the lists.
#include <gtest/gtest.h>

#include "engine/widgets/scroll_view.h"
#include "engine/widgets/widget.h"
#include "ui/list_row_layout.h"
#include "workflow/list_rows.h"

namespace kavro::workflow::test {
namespace {

using kavro::engine::ScrollView;
using kavro::engine::Size;
using kavro::engine::Widget;

// Names each column after its index: Columns(3) gives c0, c1, c2. An expected value therefore
// tells which column a field was read from.
ReplyRow Columns(size_t n) {
    ReplyRow row;
    for (size_t c = 0; c < n; ++c) {
        row.push_back("c" + std::to_string(c));
    }
    return row;
}

// Checks where the columns of a reply row land in the twelve fields of a record, per list kind.
TEST(ListRowsTest, EachListKindTakesItsColumns) {
    struct CCase {
        int kind;
        std::array<const char*, 12> fields;
    };
    // The position in fields is the record field, the text its source column. Field 3 comes from
    // c1 in all four kinds. Kinds 4 and 6 put c6 and c7 into fields 1 and 2, while kind 8 puts c6
    // to c9 into fields 8 to 11. Fields a kind does not fill stay empty.
    const CCase cases[] = {
        {3, {"c0", "", "", "c1", "c2", "c3", "c4", "c5", "", "", "", ""}},
        {4, {"c0", "c6", "c7", "c1", "c2", "c3", "c4", "c5", "", "", "", ""}},
        {6, {"c0", "c6", "c7", "c1", "c2", "c3", "c4", "c5", "", "", "", ""}},
        {8, {"c0", "", "", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Columns beyond those a kind needs are ignored.
        std::optional<ListData> record = ToListData(Columns(12), c.kind);
        ASSERT_TRUE(record.has_value());
        for (size_t f = 0; f < ListData::kFieldCount; ++f) {
            EXPECT_EQ(record->m_strField[f], c.fields[f]) << "field " << f;
        }
    }
}

TEST(ListRowsTest, AShortRowIsRefusedNotPadded) {
    // Pairs of list kind and least column count. Each is tried at the limit and one below: kind 4
    // accepts 8 columns, c0 to c7, and refuses 7.
    const std::pair<int, size_t> needs[] = {{3, 6}, {4, 8}, {5, 8}, {6, 8}, {8, 10}};
    for (const auto& [kind, columns] : needs) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(ToListData(Columns(columns), kind).has_value());
        EXPECT_FALSE(ToListData(Columns(columns - 1), kind).has_value());
    }
    EXPECT_FALSE(ToListData(Columns(12), 9).has_value());  // no customer list
    EXPECT_FALSE(ToListData({}, 3).has_value());
    // The lobby record needs 5 columns and the information record 13. Extra columns do no harm:
    // with 7, field 4 is still c4.
    EXPECT_TRUE(ToLobbyListResult(Columns(5)).has_value());
    EXPECT_FALSE(ToLobbyListResult(Columns(4)).has_value());
    EXPECT_EQ(ToLobbyListResult(Columns(7))->m_strField[4], "c4");
    EXPECT_TRUE(ToInformationQuery(Columns(13)).has_value());
    EXPECT_FALSE(ToInformationQuery(Columns(12)).has_value());
    EXPECT_EQ(ToInformationQuery(Columns(13))->m_strField[12], "c12");
}

// The count follows the last dot, so a title may contain dots itself: "B.12.3" becomes "B.12" with
// count 3. Text without a dot gives no value.
TEST(ListRowsTest, ATitleItemSplitsAtItsLastDot) {
    std::optional<TitleCountData> a = SplitTitleCount("A반.12");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->m_strTitle, "A반");
    EXPECT_EQ(a->m_strCount, "12");
    std::optional<TitleCountData> b = SplitTitleCount("B.12.3");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->m_strTitle, "B.12");
    EXPECT_EQ(b->m_strCount, "3");
    EXPECT_FALSE(SplitTitleCount("제목만").has_value());
    EXPECT_FALSE(SplitTitleCount("").has_value());
}

TEST(ListRowsTest, LabelsShortenFromElevenCharactersCountedInUtf8) {
    // Ten characters are the longest label shown whole. With eleven, the first ten stay and three
    // dots follow.
    EXPECT_EQ(kavro::ui::ShortenedLabel("0123456789"), "0123456789");
    EXPECT_EQ(kavro::ui::ShortenedLabel("0123456789A"), "0123456789...");
    // Ten Hangul syllables are 30 bytes and still shown whole.
    EXPECT_EQ(kavro::ui::ShortenedLabel("가나다라마바사아자차"), "가나다라마바사아자차");
    // Eleven syllables are 33 bytes. The cut falls after the tenth, at byte 30, so no character is
    // split.
    EXPECT_EQ(kavro::ui::ShortenedLabel("가나다라마바사아자차카"), "가나다라마바사아자차...");
    EXPECT_EQ(kavro::ui::ShortenedLabel(""), "");
}

TEST(ListRowsTest, RowsRunDownFromTheTopAndPushTheContainerWhenTheyNoLongerFit) {
    ScrollView* view = ScrollView::Create();
    // The factory's reference belongs to the autorelease pool. This one keeps the view alive until
    // the Release below.
    view->Retain();
    view->SetContentSize(Size(300.0f, 200.0f));
    std::vector<Widget*> rows;
    for (int i = 0; i < 5; ++i) {
        Widget* row = Widget::Create();
        // The anchor is the top left corner, so the y positions checked below are the top edges of
        // the rows.
        row->SetAnchorPoint(kavro::engine::Vec2(0.0f, 1.0f));
        row->SetContentSize(Size(300.0f, 60.0f));
        kavro::ui::AppendListRow(view, row);
        rows.push_back(row);
    }
    // Three rows fit: 200, 136, 72. The fourth needs 252 and the fifth 316.
    EXPECT_EQ(view->GetInnerContainerSize().height, 316.0f);
    // Each step is 64, a row of 60 and a gap of 4. From the new top of 316, row i lies at 316 - 64
    // * i, so the last is at 60 and ends exactly at 0.
    const float expected[] = {316.0f, 252.0f, 188.0f, 124.0f, 60.0f};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->GetPositionY(), expected[i]) << "row " << i;
        EXPECT_EQ(rows[i]->GetPositionX(), 0.0f);
    }
    view->Release();
    // No frame runs in this test: drain what the factories autoreleased, as a frame would.
    kavro::engine::AutoreleasePool::Instance().Drain();
}

}  // namespace
}  // namespace kavro::workflow::test
