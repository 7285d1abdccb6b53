/*
 * Stacks list rows from the top down in a scroll view whose y grows upwards, and shortens long
 * column texts by character.
 */
#include "ui/list_row_layout.h"

#include <vector>

#include "foundation/my_format.h"

namespace kavro::ui {

using namespace kavro::engine;

void AppendListRow(ScrollView* view, Node* row) {
    // Counted before AddChild, so the shift below leaves the new row out.
    const size_t n = view->GetChildrenCount();
    const float firstY = n > 0 ? view->GetChildren().front()->GetPositionY() : 0.0f;
    const Size inner = view->GetInnerContainerSize();
    view->AddChild(row);

    const float count = static_cast<float>(n);
    const float needed = kListRowGap * count + kListRowHeight * (count + 1.0f);
    if (needed > inner.height) {
        // With height 200, three rows sit at 200, 136 and 72; a fourth needs 252, so they rise by
        // 52 and it lands at 60.
        view->SetInnerContainerSize(Size(inner.width, needed));
        // The earlier rows keep their order and gaps; the first one's top reaches the new top.
        const float shift = needed - firstY;
        const std::vector<Node*>& rows = view->GetChildren();
        for (size_t i = 0; i < n && i < rows.size(); ++i) {
            rows[i]->SetPositionY(rows[i]->GetPositionY() + shift);
        }
        row->SetPosition(0.0f, kListRowHeight);
    } else {
        row->SetPosition(0.0f, inner.height - kListRowHeight * count - kListRowGap * count);
    }
}

std::string ShortenedLabel(const std::string& text) {
    if (utf8_length(text) < kShortenFrom) {
        return text;
    }
    // substr counts bytes, so a plain 10 could split a multi-byte character.
    return text.substr(0, utf8_limitlength(text, kShortenTo)) + "...";
}

}  // namespace kavro::ui
