// A vertical list: a scroll view whose children (items) are stacked from the top in the order
// they were added, left-aligned, with a margin between them. The inner container grows with the
// items. Adding or removing items lays the list out again at once.
#pragma once

#include "engine/widgets/scroll_view.h"

namespace kavro::engine {

class ListView : public ScrollView {
  public:
    static ListView* Create();

    void PushBackCustomItem(Node* item);
    void RemoveItem(size_t index);
    void RemoveAllItems() { RemoveAllChildren(); }
    Node* GetItem(size_t index) const;
    const std::vector<Node*>& GetItems() const { return GetChildren(); }
    // Index of the item; -1 when it is not an item of this list.
    long GetIndex(const Node* item) const;

    void SetItemsMargin(float margin);
    float GetItemsMargin() const { return m_fMargin; }
    // Lays the items out (after an item changed its size).
    void DoLayout();

  protected:
    void OnContentChanged() override { DoLayout(); }

  private:
    float m_fMargin = 0.0f;
};

}  // namespace kavro::engine
