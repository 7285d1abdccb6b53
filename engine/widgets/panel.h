// A container widget: groups children, optionally with a background colour or a (9-slice)
// background picture, optionally clipping its children to its rectangle. Layout screens are
// panels; it takes touches only when touch-enabled (the touch blocker is one).
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class Panel : public Widget {
  public:
    static Panel* Create();

    void SetBackgroundColor(const Color3B& color, uint8_t opacity = 255);
    void RemoveBackgroundColor() { m_bHasBackgroundColor = false; }
    bool HasBackgroundColor() const { return m_bHasBackgroundColor; }
    const Color3B& GetBackgroundColor() const { return m_backgroundColor; }
    uint8_t GetBackgroundOpacity() const { return m_nBackgroundOpacity; }

    // Counted as a picture write when the picture changes; "" removes it.
    void SetBackgroundImage(const std::string& picture);
    const std::string& GetBackgroundImage() const { return m_strBackgroundImage; }
    void SetBackgroundImageScale9Enabled(bool enabled) { m_bScale9 = enabled; }
    bool IsBackgroundImageScale9Enabled() const { return m_bScale9; }
    void SetBackgroundImageCapInsets(const Insets& insets) { m_capInsets = insets; }
    const Insets& GetBackgroundImageCapInsets() const { return m_capInsets; }

    void SetClippingEnabled(bool enabled) { m_bClipping = enabled; }
    bool IsClippingEnabled() const { return m_bClipping; }
    bool ClipsChildren() const override { return m_bClipping; }

  private:
    bool m_bHasBackgroundColor = false;
    Color3B m_backgroundColor;
    uint8_t m_nBackgroundOpacity = 255;
    std::string m_strBackgroundImage;
    bool m_bScale9 = false;
    Insets m_capInsets;
    bool m_bClipping = false;
};

}  // namespace kavro::engine
