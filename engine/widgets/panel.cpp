/*
 * Stores the background settings of a container; a different background picture is counted as a
 * write, while a colour or opacity change is not.
 */
#include "engine/widgets/panel.h"

namespace kavro::engine {

Panel* Panel::Create() {
    return CreateAutoreleased<Panel>();
}

void Panel::SetBackgroundColor(const Color3B& color, uint8_t opacity) {
    m_bHasBackgroundColor = true;
    m_backgroundColor = color;
    m_nBackgroundOpacity = opacity;
}

void Panel::SetBackgroundImage(const std::string& picture) {
    if (picture == m_strBackgroundImage) {
        return;
    }
    m_strBackgroundImage = picture;
    detail::CountPictureWrite(MutableWriteCounts());
}

}  // namespace kavro::engine
