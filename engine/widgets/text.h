// A text label: UTF-8 text, font file, font size, text colour and alignment inside its area.
//
// The content size follows the text (MeasureText) unless a text area is set; SetContentSize on
// a label sets its text area, and a (0, 0) area means "size to the text" again.
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

enum class TextHAlignment { kLeft, kCenter, kRight };
enum class TextVAlignment { kTop, kCenter, kBottom };

class Text : public Widget {
  public:
    Text() = default;
    Text(const std::string& text, const std::string& fontFile, float fontSize);
    static Text* Create(const std::string& text = "", const std::string& fontFile = "",
                        float fontSize = 28.0f);
    bool init() override;

    // Counted as a text write when the text changes.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }
    void SetFontName(const std::string& fontFile);
    const std::string& GetFontName() const { return m_strFont; }
    void SetFontSize(float size);
    float GetFontSize() const { return m_fFontSize; }
    void SetTextColor(const Color3B& color) { m_textColor = color; }
    const Color3B& GetTextColor() const { return m_textColor; }
    void SetHorizontalAlignment(TextHAlignment alignment) { m_hAlignment = alignment; }
    TextHAlignment GetHorizontalAlignment() const { return m_hAlignment; }
    void SetVerticalAlignment(TextVAlignment alignment) { m_vAlignment = alignment; }
    TextVAlignment GetVerticalAlignment() const { return m_vAlignment; }

    void SetTextAreaSize(const Size& size);
    const Size& GetTextAreaSize() const { return m_area; }
    void SetContentSize(const Size& size) override { SetTextAreaSize(size); }

  private:
    void UpdateSize();

    std::string m_strText;
    std::string m_strFont;
    float m_fFontSize = 28.0f;
    Color3B m_textColor;
    TextHAlignment m_hAlignment = TextHAlignment::kLeft;
    TextVAlignment m_vAlignment = TextVAlignment::kCenter;
    Size m_area;
};

}  // namespace kavro::engine
