/*
 * Holds three picture names and a title, and picks the current picture from the enabled and
 * highlighted state. The setters count a write only when a value really changes.
 */
#include "engine/widgets/button.h"

namespace kavro::engine {

Button::Button() {
    // The touch dispatcher passes over widgets that are not touch-enabled.
    SetTouchEnabled(true);
}

Button* Button::Create(const std::string& normal, const std::string& pressed,
                       const std::string& disabled) {
    Button* button = CreateAutoreleased<Button>();
    if (button != nullptr) {
        // Assigned directly, so the initial pictures are not counted as writes.
        button->m_strNormal = normal;
        button->m_strPressed = pressed;
        button->m_strDisabled = disabled;
    }
    return button;
}

void Button::SetPicture(std::string& slot, const std::string& picture) {
    if (slot == picture) {
        return;
    }
    slot = picture;
    detail::CountPictureWrite(MutableWriteCounts());
}

void Button::LoadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    // Each slot is compared by itself: changing one picture of three counts one write.
    SetPicture(m_strNormal, normal);
    SetPicture(m_strPressed, pressed);
    SetPicture(m_strDisabled, disabled);
}

void Button::LoadTextureNormal(const std::string& picture) {
    SetPicture(m_strNormal, picture);
}

void Button::LoadTexturePressed(const std::string& picture) {
    SetPicture(m_strPressed, picture);
}

void Button::LoadTextureDisabled(const std::string& picture) {
    SetPicture(m_strDisabled, picture);
}

const std::string& Button::GetCurrentPicture() const {
    // Disabled is tested before highlighted. With no disabled picture, a disabled button falls
    // through to the pressed one if highlighted, else to the normal one.
    if (!IsEnabled() && !m_strDisabled.empty()) {
        return m_strDisabled;
    }
    if (IsHighlighted() && !m_strPressed.empty()) {
        return m_strPressed;
    }
    return m_strNormal;
}

void Button::SetTitleText(const std::string& text) {
    if (text == m_strTitle) {
        return;
    }
    m_strTitle = text;
    detail::CountTextWrite(MutableWriteCounts());
}

}  // namespace kavro::engine
