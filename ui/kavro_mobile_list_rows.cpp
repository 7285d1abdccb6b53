// The other list screens: the call history of the chosen customer, the information query of a
// telephone number, and the two title lists (preview titles, completed-calls summary). Every
// label that is shown takes its text through CellText (one line per cell); the hidden labels
// (the key, the untouched texts of shortened columns) keep the texts as they came.
#include <cstdio>

#include "engine/thread_check.h"
#include "foundation/my_format.h"
#include "ui/kavro_mobile.h"
#include "ui/list_row_layout.h"

using namespace kavro::engine;
using kavro::ui::kListRowHeight;

namespace {

constexpr int kHistoryRowTag = 1200;
// A list's row and title tags are shared by every row of that list, so a tag tells which list a
// touched row belongs to but not which row.
constexpr int kInfoRowTag = 7100;
constexpr int kPreviewTitleTag = 3100;
constexpr int kCompletedTitleTag = 6100;
constexpr int kInfoLabels = 14;
// Labels 9 to 13 show a shortened text, and each gets a hidden companion with the whole text. The
// companion tag is the label tag plus kCompanionOffset, so 9 becomes 29 and 13 becomes 33. The
// offset has to stay larger than 4, or a companion would take the tag of a visible label.
constexpr int kInfoFirstShortened = 9;
constexpr int kCompanionOffset = 20;

// The anchor is the middle of the left edge, so x is where the text begins, whatever its length,
// and every column lines up with its title.
Text* ColumnLabel(const std::string& text, float x, int tag) {
    Text* label = Text::Create(text, kavro_mobile::kFont, 28.0f);
    label->SetTag(tag);
    label->SetAnchorPoint(Vec2(0.0f, 0.5f));
    label->SetPosition(x, kListRowHeight * 0.5f);
    return label;
}

// Columns take their x from the title child with the same tag, so moving a title moves its column
// for rows built afterwards. A missing title puts the column at 0.
float TitleX(Node* titles, int tag) {
    Node* title = titles->GetChildByTag(tag);
    return title != nullptr ? title->GetPositionX() : 0.0f;
}

// Every row out, and the inner container back to the view's height.
void EmptyScrollView(ScrollView* view) {
    view->RemoveAllChildren();
    const Size inner = view->GetInnerContainerSize();
    const float height = view->GetContentSize().height;
    if (inner.height != height) {
        // Only the height goes back. The width stays because new rows take their own width from
        // the inner container.
        view->SetInnerContainerSize(Size(inner.width, height));
    }
}

// A title-list row: grey button, the title at the left and the second text at the right.
Button* TitleRow(const TitleCountData& record, const std::string& second, float width, int tag) {
    constexpr float kHeight = 70.0f;
    Button* row = kavro_mobile::CreateCustomButton();
    row->SetScale9Enabled(true);
    row->SetContentSize(Size(width, kHeight));
    row->SetTag(tag);
    Text* title = Text::Create(kavro::ui::CellText(record.m_strTitle), kavro_mobile::kFont, 28.0f);
    title->SetTag(0);
    title->SetAnchorPoint(Vec2(0.0f, 0.5f));
    title->SetPosition(10.0f, kHeight * 0.5f);
    row->AddChild(title);
    Text* count = Text::Create(kavro::ui::CellText(second), kavro_mobile::kFont, 28.0f);
    count->SetTag(1);
    count->SetAnchorPoint(Vec2(1.0f, 0.5f));
    count->SetPosition(width - 10.0f, kHeight * 0.5f);
    row->AddChild(count);
    return row;
}

}  // namespace

void kavro_mobile::AddLobbyResultList(const LobbyRecords& records) {
    KAVRO_CHECK_UI_THREAD();
    ScrollView* view = m_pLobbyScroll;
    for (const std::shared_ptr<LobbyListResultData>& record : records) {
        ImageView* row = ImageView::Create("Textures/Img_Border_White_F.png");
        row->SetScale9Enabled(true);
        row->SetAnchorPoint(Vec2(0.0f, 1.0f));
        row->SetTag(kHistoryRowTag);
        row->SetContentSize(Size(view->GetInnerContainerSize().width, kListRowHeight));
        BindTouch(row);
        kavro::ui::AppendListRow(view, row);
        for (size_t i = 0; i < LobbyListResultData::kFieldCount; ++i) {
            const int tag = static_cast<int>(i);
            row->AddChild(ColumnLabel(kavro::ui::CellText(record->m_strField[i]),
                                      TitleX(m_pLobbyTitleNode, tag), tag));
        }
    }
    view->JumpToTopLeft();
    m_pLobbyTitleNode->SetPositionX(0.0f);
}

void kavro_mobile::AddInformationQueryList() {
    KAVRO_CHECK_UI_THREAD();
    ScrollView* view = m_pInfoQueryScroll;
    for (const std::shared_ptr<InformationQueryData>& record : m_vtInfoQuery) {
        // Rows appended by a further reply continue the numbering.
        const size_t number = view->GetChildrenCount() + 1;
        Button* row = CreateCustomButton();
        row->SetScale9Enabled(true);
        row->SetAnchorPoint(Vec2(0.0f, 1.0f));
        row->SetTag(kInfoRowTag);
        row->SetContentSize(Size(view->GetInnerContainerSize().width, kListRowHeight));
        BindTouch(row);
        kavro::ui::AppendListRow(view, row);
        for (int tag = 0; tag < kInfoLabels; ++tag) {
            // Label 0 keeps the key, label 1 the row number, labels 2 to 13 the fields 1 to 12.
            std::string text;
            if (tag == 0) {
                text = record->m_strField[0];
            } else if (tag == 1) {
                char digits[24];
                std::snprintf(digits, sizeof digits, "%zu", number);
                text = digits;
            } else {
                text = record->m_strField[static_cast<size_t>(tag - 1)];
            }
            // Label 0 is hidden and keeps the key as the server sent it; the rest are shown.
            const bool shortened = tag >= kInfoFirstShortened;
            const std::string shown = tag == 0 ? text : kavro::ui::CellText(text);
            Text* label = ColumnLabel(shortened ? kavro::ui::ShortenedLabel(shown) : shown,
                                      TitleX(m_pInfoQueryTitleNode, tag), tag);
            if (tag == 0) {
                label->SetVisible(false);
                label->SetEnabled(false);
            }
            row->AddChild(label);
            if (shortened) {
                Text* whole = Text::Create(text, kFont, 1.0f);
                whole->SetTag(tag + kCompanionOffset);
                whole->SetPosition(0.0f, 0.0f);
                whole->SetVisible(false);
                whole->SetEnabled(false);
                row->AddChild(whole);
            }
        }
    }
    view->JumpToTopLeft();
    m_pInfoQueryTitleNode->SetPositionX(0.0f);
}

// Consumes m_vtTitleCount: each record is released once its row exists, and the vector ends empty.
void kavro_mobile::AddPreviewList() {
    for (std::unique_ptr<TitleCountData>& record : m_vtTitleCount) {
        Button* row =
            TitleRow(*record, CMyFormat::FormatComma(record->m_strCount), 496.0f, kPreviewTitleTag);
        BindTouch(row);
        m_pSelectPreviewList->PushBackCustomItem(row);
        record.reset();
    }
    // The completed-calls list is filled through the same vector, so entries left here would turn
    // up as rows there.
    m_vtTitleCount.clear();
}

// Works like AddPreviewList, but the second text is shown as received, without the comma
// formatting, since it is a summary and not necessarily a plain number.
void kavro_mobile::AddCallCompletedList() {
    for (std::unique_ptr<TitleCountData>& record : m_vtTitleCount) {
        Button* row = TitleRow(*record, record->m_strCount, 580.0f, kCompletedTitleTag);
        BindTouch(row);
        m_pCallCompletedList->PushBackCustomItem(row);
        record.reset();
    }
    m_vtTitleCount.clear();
}

void kavro_mobile::InformationQueryRemoveAllChildren() {
    EmptyScrollView(m_pInfoQueryScroll);
}

void kavro_mobile::LobbyScrollRemoveAllChildren() {
    EmptyScrollView(m_pLobbyScroll);
}

void kavro_mobile::OpenInformationQueryWindow(bool bOpen) {
    KAVRO_CHECK_UI_THREAD();
    m_Lobby.pPanel->SetVisible(!bOpen);
    m_pSidePanel->SetVisible(!bOpen);
    m_InformationQuery.pRoot->SetVisible(bOpen);
}
