/*
 * Stacks the items downwards inside the scroll view's inner container. Adding and removing go
 * through the base class, which calls OnContentChanged and so runs DoLayout.
 */
#include "engine/widgets/list_view.h"

#include <algorithm>

namespace kavro::engine {

ListView* ListView::Create() {
    return CreateAutoreleased<ListView>();
}

void ListView::PushBackCustomItem(Node* item) {
    AddChild(item);
}

void ListView::RemoveItem(size_t index) {
    if (Node* item = GetItem(index)) {
        RemoveChild(item, true);
    }
}

Node* ListView::GetItem(size_t index) const {
    const auto& items = GetItems();
    return index < items.size() ? items[index] : nullptr;
}

long ListView::GetIndex(const Node* item) const {
    const auto& items = GetItems();
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<long>(it - items.begin());
}

void ListView::SetItemsMargin(float margin) {
    m_fMargin = margin;
    DoLayout();
}

void ListView::DoLayout() {
    const auto& items = GetItems();
    float total = 0.0f;
    float widest = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        // The margin goes only between items: three items add two margins.
        total += items[i]->GetContentSize().height + (i > 0 ? m_fMargin : 0.0f);
        widest = std::max(widest, items[i]->GetContentSize().width);
    }
    // The container first: its height is where the top of the list is.
    SetInnerContainerSize(Size(std::max(widest, GetContentSize().width), total));
    // Read back rather than taken from total, because the container is at least as tall as the
    // view and a short list must still start at the top.
    float top = GetInnerContainerSize().height;
    for (Node* item : items) {
        const Size size = item->GetContentSize();
        const Vec2 anchor = item->GetAnchorPoint();
        // With top 100, height 40 and anchor y 0.5, the item's y is 80; a margin of 10 then puts
        // the next top at 50.
        item->SetPosition(anchor.x * size.width, top - (1.0f - anchor.y) * size.height);
        top -= size.height + m_fMargin;
    }
}

}  // namespace kavro::engine
