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

std::string CellText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (c < 0x20 || c == 0x7f) {
            shown += ' ';
        } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {
            shown += ' ';  // a C1 control, two bytes
            i += 1;
        } else if (c == 0xe2 && next == 0x80 && (third == 0xa8 || third == 0xa9)) {
            shown += ' ';  // U+2028 or U+2029, three bytes
            i += 2;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace kavro::ui
