/*
 * Edits text in one box at a time, with g_pEditing pointing at the box whose keyboard is open.
 * Typing and deleting build a complete new text and hand it to ReplaceText, which applies the
 * rules, stores the result through SetText and tells the delegate. Opening a box first closes the
 * one being edited, so the old box's end callbacks run before the new box's begin callback.
 */
#include "engine/widgets/edit_box.h"

namespace kavro::engine {

namespace {

EditBox* g_pEditing = nullptr;  // UI thread; the box whose keyboard is open

// Byte length of the first `count` UTF-8 characters (continuation bytes never start one).
size_t PrefixBytes(const std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Tested before counting, so the cut falls just ahead of the next character: "aé"
            // takes 3 bytes, and a count of 1 returns 1, while a count of 2 falls through to the
            // full size.
            if (chars == count) {
                return i;
            }
            ++chars;
        }
    }
    return text.size();
}

size_t CharCount(const std::string& text) {
    size_t chars = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++chars;
        }
    }
    return chars;
}

}  // namespace

EditBox::EditBox(const Size& size, const std::string& backgroundPicture)
    : m_strBackground(backgroundPicture) {
    SetTouchEnabled(true);
    SetContentSize(size);
}

EditBox::~EditBox() {
    // Without this, g_pEditing would dangle and the next OpenKeyboard would call into a destroyed
    // box.
    if (g_pEditing == this) {
        g_pEditing = nullptr;
    }
}

EditBox* EditBox::Create(const Size& size, const std::string& backgroundPicture) {
    return CreateAutoreleased<EditBox>(size, backgroundPicture);
}

bool EditBox::init() {
    return Widget::init();
}

void EditBox::SetText(const std::string& text) {
    if (text == m_strText) {
        return;
    }
    m_strText = text;
    detail::CountTextWrite(MutableWriteCounts());
}

std::string EditBox::GetDisplayedText() const {
    if (m_inputFlag != InputFlag::kPassword) {
        return m_strText;
    }
    std::string masked;
    for (size_t i = 0, n = CharCount(m_strText); i < n; ++i) {
        masked += "\xE2\x97\x8F";  // U+25CF BLACK CIRCLE
    }
    return masked;
}

std::string EditBox::ApplyRules(const std::string& text) const {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Only the multi-line mode keeps line breaks.
        if ((c == '\n' || c == '\r') && m_inputMode != InputMode::kAny) {
            continue;
        }
        result.push_back(c);
    }
    if (m_nMaxLength > 0) {
        // Cuts between characters, not inside one; a text within the limit keeps its full size.
        result.resize(PrefixBytes(result, static_cast<size_t>(m_nMaxLength)));
    }
    return result;
}

void EditBox::OpenKeyboard() {
    if (g_pEditing == this) {
        return;
    }
    if (g_pEditing != nullptr) {
        g_pEditing->CloseKeyboard(EndAction::kUnknown);
    }
    g_pEditing = this;
    if (m_pDelegate != nullptr) {
        // Holds a reference so that the box survives a delegate that drops it during the callback.
        Retain();
        m_pDelegate->editBoxEditingDidBegin(this);
        Release();
    }
}

void EditBox::CloseKeyboard(EndAction action) {
    if (g_pEditing != this) {
        return;
    }
    // Cleared before the callbacks, so IsEditing is already false inside them and a nested
    // CloseKeyboard on this box does nothing.
    g_pEditing = nullptr;
    if (m_pDelegate != nullptr) {
        Retain();
        m_pDelegate->editBoxEditingDidEndWithAction(this, action);
        if (action == EndAction::kReturn) {
            m_pDelegate->editBoxReturn(this);
        }
        Release();
    }
}

bool EditBox::IsEditing() const {
    return g_pEditing == this;
}

EditBox* EditBox::GetEditingBox() {
    return g_pEditing;
}

void EditBox::ReplaceText(const std::string& text) {
    const std::string accepted = ApplyRules(text);
    // Typing into a full box ends here: the extra characters are cut off, the text is unchanged
    // and nothing is reported.
    if (accepted == m_strText) {
        return;
    }
    SetText(accepted);
    if (m_pDelegate != nullptr) {
        Retain();
        // A copy: the delegate may set the box's text while it is told.
        const std::string reported = m_strText;
        m_pDelegate->editBoxTextChanged(this, reported);
        Release();
    }
}

void EditBox::InsertText(const std::string& text) {
    ReplaceText(m_strText + text);
}

void EditBox::DeleteBackward() {
    const size_t chars = CharCount(m_strText);
    if (chars == 0) {
        return;
    }
    // Drops the whole last character, so "aé" becomes "a". The rules run on deletion too: with a
    // limit of 3, a text of "abcdef" set from code becomes "abc", not "abcde".
    ReplaceText(m_strText.substr(0, PrefixBytes(m_strText, chars - 1)));
}

}  // namespace kavro::engine
