/*
 * Holds the selected state and two picture paths, counting a picture write when one of them
 * changes. A tap reaches OnClicked, which flips the state through SetSelected and then tells the
 * listener, so the listener reads the new state.
 */
#include "engine/widgets/check_box.h"

namespace kavro::engine {

CheckBox::CheckBox() {
    SetTouchEnabled(true);
}

CheckBox* CheckBox::Create(const std::string& background, const std::string& cross) {
    CheckBox* box = CreateAutoreleased<CheckBox>();
    if (box != nullptr) {
        // Stored directly, so the initial pictures are not counted as writes.
        box->m_strBackground = background;
        box->m_strCross = cross;
    }
    return box;
}

void CheckBox::SetSelected(bool selected) {
    if (selected == m_bSelected) {
        return;
    }
    m_bSelected = selected;
    detail::CountPictureWrite(MutableWriteCounts());
}

void CheckBox::LoadTextures(const std::string& background, const std::string& cross) {
    if (background != m_strBackground) {
        m_strBackground = background;
        detail::CountPictureWrite(MutableWriteCounts());
    }
    if (cross != m_strCross) {
        m_strCross = cross;
        detail::CountPictureWrite(MutableWriteCounts());
    }
}

void CheckBox::OnClicked() {
    SetSelected(!m_bSelected);
    if (m_eventListener) {
        // The copy stays callable even if the listener replaces or clears m_eventListener during
        // the call.
        EventListener listener = m_eventListener;
        listener(this, m_bSelected ? EventType::kSelected : EventType::kUnselected);
    }
}

}  // namespace kavro::engine
