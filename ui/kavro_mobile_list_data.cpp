// The customer list of the side menu (ListData): its column layout per list kind, its rows, and
// the copy of a tapped row onto the call screen.
#include <algorithm>

#include "engine/thread_check.h"
#include "ui/kavro_mobile.h"
#include "ui/list_kind.h"
#include "ui/list_row_layout.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;
using kavro::ui::kListRowHeight;

namespace {

constexpr int kListRowTag = 4100;
// Companion labels (font size 1, hidden) keep the untouched texts of the shortened columns.
constexpr int kCompanionOffset = 20;
constexpr int kFirstShortened = 4;
constexpr int kLastShortened = 7;

bool Contains(const std::vector<int>& set, int value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

}  // namespace

std::string* kavro_mobile::RememberedKey(int kind) {
    switch (kind) {
        case kavro::ui::kPreviewList:
            return &m_strPreviewKey;
        case kavro::ui::kReservationList:
            return &m_strLastKey4;
        case kavro::ui::kProspectList:
            return &m_strLastKey5;
        case kavro::ui::kRecallList:
            return &m_strLastKey6;
        case kavro::ui::kCompletedList:
            return &m_strLastKey8;
        default:
            return nullptr;
    }
}

void kavro_mobile::SetListDataHeader() {
    const std::vector<float>& x = m_vtColumnX;  // at least 9 entries (checked by init)
    const int kind = m_nListKind.load();
    std::vector<int> hidden = {0, 1, 2};
    float shift = x[3] - x[1];
    float width = x.back() + 270.0f - shift;
    if (kind == kavro::ui::kReservationList || kind == kavro::ui::kProspectList ||
        kind == kavro::ui::kRecallList) {
        hidden = {0, 8, 9, 10, 11};
        shift = 0.0f;
        width = x[8];
    } else if (kind == kavro::ui::kPreviewList) {
        hidden = {0, 1, 2, 8, 9, 10, 11};
        width = x[8] - shift;
    }
    m_pListDataTitleNode->SetPositionX(0.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        Node* title = m_pListDataTitleNode->GetChildByTag(static_cast<int>(i));
        if (title == nullptr) {
            continue;
        }
        const bool hide = Contains(hidden, static_cast<int>(i));
        title->SetVisible(!hide);
        title->SetPositionX(hide ? 0.0f : x[i] - shift);
    }
    m_pListDataScroll->SetInnerContainerSize(
        Size(width, m_pListDataScroll->GetInnerContainerSize().height));
}

void kavro_mobile::AddListData() {
    KAVRO_CHECK_UI_THREAD();
    ScrollView* view = m_pListDataScroll;
    const int kind = m_nListKind.load();
    const std::string* remembered = RememberedKey(kind);
    for (const std::shared_ptr<ListData>& record : m_vtListData) {
        const float width = view->GetInnerContainerSize().width;
        Button* row = CreateCustomButton();
        row->SetScale9Enabled(true);
        row->SetAnchorPoint(Vec2(0.0f, 1.0f));
        row->SetTag(kListRowTag);
        row->SetContentSize(Size(width, kListRowHeight));
        BindTouch(row);
        kavro::ui::AppendListRow(view, row);

        // One label per column, under its title; a column whose title sits at x 0 is hidden.
        for (size_t i = 0; i < ListData::kFieldCount; ++i) {
            Node* title = m_pListDataTitleNode->GetChildByTag(static_cast<int>(i));
            const float x = title != nullptr ? title->GetPositionX() : 0.0f;
            // Label 0 keeps the key as the server sent it (hidden; the row is found by it); the
            // others show one line each, their untouched texts kept by the companions below.
            const std::string field =
                i == 0 ? record->m_strField[i] : kavro::ui::CellText(record->m_strField[i]);
            const bool shortened = i >= kFirstShortened && i <= kLastShortened;
            Text* label =
                Text::Create(shortened ? kavro::ui::ShortenedLabel(field) : field, kFont, 28.0f);
            label->SetTag(static_cast<int>(i));
            label->SetAnchorPoint(Vec2(0.0f, 0.5f));
            label->SetPosition(x, kListRowHeight * 0.5f);
            if (x == 0.0f) {
                label->SetVisible(false);
                label->SetEnabled(false);
            }
            row->AddChild(label);
        }
        for (int i = kFirstShortened; i <= kLastShortened; ++i) {
            Text* whole = Text::Create(record->m_strField[static_cast<size_t>(i)], kFont, 1.0f);
            whole->SetTag(i + kCompanionOffset);
            whole->SetPosition(0.0f, 0.0f);
            whole->SetVisible(false);
            whole->SetEnabled(false);
            row->AddChild(whole);
        }
        // The mark of the row last sent to the call screen from this list.
        ImageView* mark = ImageView::Create("Textures/Img_Selected.png");
        mark->SetScale9Enabled(true);
        mark->SetCapInsets(Insets{4.0f, 4.0f, 4.0f, 4.0f});
        mark->SetContentSize(row->GetContentSize());
        mark->SetPosition(0.0f, 0.0f);
        mark->SetAnchorPoint(Vec2(0.0f, 0.0f));
        mark->SetVisible(remembered == nullptr || record->m_strField[0] == *remembered);
        row->AddChild(mark);
    }
    view->JumpToTopLeft();
    m_pListDataTitleNode->SetPositionX(0.0f);
}

void kavro_mobile::SendLobbyControl(Widget* row) {
    KAVRO_CHECK_UI_THREAD();
    if (row == nullptr) {
        return;
    }
    // 1. A fresh call screen, the counts kept.
    ClearScreen(false);

    // 2. and 3. The number and the four customer fields (whole, from the companions) into the
    // call-information boxes; for completed calls also the last call and consult result.
    const int kind = m_nListKind.load();
    const bool completed = kind == kavro::ui::kCompletedList;
    const int columns = static_cast<int>(row->GetChildrenCount()) - 5;
    for (int i = 0; i < columns; ++i) {
        if (Contains({0, 1, 2, 8, 9}, i) || (!completed && (i == 10 || i == 11))) {
            continue;
        }
        const bool whole = i >= kFirstShortened && i <= kLastShortened;
        auto* label = dynamic_cast<Text*>(row->GetChildByTag(whole ? i + kCompanionOffset : i));
        if (label == nullptr) {
            continue;
        }
        const std::string& text = label->GetText();
        if (i <= 7) {
            const auto box = static_cast<size_t>(i - 3);
            if (box < m_vtCallInfoEdit.size()) {
                m_vtCallInfoEdit[box]->SetText(text);
                SetCallInfoText(box, text);
            }
        } else {
            const auto field = static_cast<size_t>(i - 10);
            if (field < m_vtResultField.size()) {
                m_vtResultField[field]->SetText(text);
                SetResultValue(field, text);
            }
        }
    }

    // 4. A new customer has no call yet: the last call's ID stays with the customer it was for.
    auto* keyLabel = dynamic_cast<Text*>(row->GetChildByTag(0));
    const std::string key = keyLabel != nullptr ? keyLabel->GetText() : std::string();
    if (key != GetSelectKey()) {
        SetSelectKey(key);
        kavro::ui::CallIfSet(kavro::ui::SceneHooks().Get()->CustomerChanged);
    }

    // 5. The list remembers the row.
    if (std::string* remembered = RememberedKey(kind)) {
        // The preview key is read by the make-call worker (GetPreviewKey).
        std::lock_guard<std::mutex> lock(m_ListMutex);
        *remembered = key;
    }

    // 6. The customer's call history.
    m_nListKind = kavro::ui::kCallHistory;
    kavro::ui::CallIfSet(kavro::ui::SceneHooks().Get()->QueryCallHistory, *this, key);
}
