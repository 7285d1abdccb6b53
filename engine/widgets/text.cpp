/*
 * The label's content size is derived from its text, font and text area, and is worked out again
 * in UpdateSize whenever one of them is set. init does this for the first time, once the base
 * class has been initialised.
 */
#include "engine/widgets/text.h"

#include "engine/text_metrics.h"

namespace kavro::engine {

Text::Text(const std::string& text, const std::string& fontFile, float fontSize)
    : m_strText(text), m_strFont(fontFile), m_fFontSize(fontSize) {}

Text* Text::Create(const std::string& text, const std::string& fontFile, float fontSize) {
    return CreateAutoreleased<Text>(text, fontFile, fontSize);
}

bool Text::init() {
    if (!Widget::init()) {
        return false;
    }
    UpdateSize();
    return true;
}

void Text::SetText(const std::string& text) {
    // Setting the same text again neither counts a write nor measures the text.
    if (text == m_strText) {
        return;
    }
    m_strText = text;
    detail::CountTextWrite(MutableWriteCounts());
    UpdateSize();
}

void Text::SetFontName(const std::string& fontFile) {
    m_strFont = fontFile;
    UpdateSize();
}

void Text::SetFontSize(float size) {
    m_fFontSize = size;
    UpdateSize();
}

void Text::SetTextAreaSize(const Size& size) {
    m_area = size;
    UpdateSize();
}

void Text::UpdateSize() {
    // One positive side is enough to select the area, which is then used whole: (200, 0) gives a
    // height of 0, not a measured one.
    if (m_area.width > 0 || m_area.height > 0) {
        // Node's version is named explicitly because Text's override leads back here through
        // SetTextAreaSize and would recurse without end.
        Node::SetContentSize(m_area);
    } else {
        Node::SetContentSize(MeasureText(m_strText, m_strFont, m_fFontSize));
    }
}

}  // namespace kavro::engine
