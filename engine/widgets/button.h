// A push button: pictures for normal, pressed and disabled (empty: the normal one is used),
// optionally drawn as 9-slice, and an optional title text. Touch-enabled from the start.
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class Button : public Widget {
  public:
    Button();
    static Button* Create(const std::string& normal = "", const std::string& pressed = "",
                          const std::string& disabled = "");

    // Each picture that changes counts as one picture write.
    void LoadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled);
    void LoadTextureNormal(const std::string& picture);
    void LoadTexturePressed(const std::string& picture);
    void LoadTextureDisabled(const std::string& picture);
    const std::string& GetNormalPicture() const { return m_strNormal; }
    const std::string& GetPressedPicture() const { return m_strPressed; }
    const std::string& GetDisabledPicture() const { return m_strDisabled; }
    // The picture drawn in the current state.
    const std::string& GetCurrentPicture() const;

    void SetScale9Enabled(bool enabled) { m_bScale9 = enabled; }
    bool IsScale9Enabled() const { return m_bScale9; }
    void SetCapInsets(const Insets& insets) { m_capInsets = insets; }
    const Insets& GetCapInsets() const { return m_capInsets; }

    // Counted as a text write when it changes.
    void SetTitleText(const std::string& text);
    const std::string& GetTitleText() const { return m_strTitle; }
    void SetTitleFontName(const std::string& font) { m_strTitleFont = font; }
    const std::string& GetTitleFontName() const { return m_strTitleFont; }
    void SetTitleFontSize(float size) { m_fTitleFontSize = size; }
    float GetTitleFontSize() const { return m_fTitleFontSize; }
    void SetTitleColor(const Color3B& color) { m_titleColor = color; }
    const Color3B& GetTitleColor() const { return m_titleColor; }

  private:
    void SetPicture(std::string& slot, const std::string& picture);

    std::string m_strNormal;
    std::string m_strPressed;
    std::string m_strDisabled;
    bool m_bScale9 = false;
    Insets m_capInsets;
    std::string m_strTitle;
    std::string m_strTitleFont;
    float m_fTitleFontSize = 28.0f;
    Color3B m_titleColor;
};

}  // namespace kavro::engine
