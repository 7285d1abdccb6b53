// A one-box text editor with a 9-slice background picture, a placeholder and a delegate.
//
// The platform keyboard is simulated by the editing operations below: a tap on the box opens
// editing (editBoxEditingDidBegin); typed text goes through the box's rules (maximum length
// in UTF-8 characters, line breaks only in kAny mode) and each change is reported with
// editBoxTextChanged(box, text); closing reports editBoxEditingDidEndWithAction and, for the
// return key, editBoxReturn. SetText from code reports nothing to the delegate and is not
// limited (the refresh writes what the model holds). Touch-enabled from the start.
#pragma once

#include <string>

#include "engine/widgets/widget.h"

namespace kavro::engine {

class EditBoxDelegate;

class EditBox : public Widget {
  public:
    enum class InputMode {
        kAny,  // multi-line text
        kEmailAddress,
        kNumeric,
        kPhoneNumber,
        kUrl,
        kDecimal,
        kSingleLine,
    };
    enum class InputFlag { kNone, kPassword, kSensitive };
    enum class ReturnType { kDefault, kDone, kSend, kSearch, kGo, kNext };
    enum class EndAction { kUnknown, kTabToNext, kTabToPrevious, kReturn };

    EditBox(const Size& size, const std::string& backgroundPicture);
    ~EditBox() override;
    // A box of `size` whose background is `backgroundPicture` drawn as 9-slice.
    static EditBox* Create(const Size& size, const std::string& backgroundPicture);
    bool init() override;

    // Counted as a text write when the text changes.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }
    // The text as drawn: a password box shows one "●" per character.
    std::string GetDisplayedText() const;

    void SetPlaceHolder(const std::string& text) { m_strPlaceholder = text; }
    const std::string& GetPlaceHolder() const { return m_strPlaceholder; }
    void SetPlaceholderFontName(const std::string& font) { m_strPlaceholderFont = font; }
    const std::string& GetPlaceholderFontName() const { return m_strPlaceholderFont; }
    void SetPlaceholderFontSize(float size) { m_fPlaceholderFontSize = size; }
    float GetPlaceholderFontSize() const { return m_fPlaceholderFontSize; }
    void SetPlaceholderFontColor(const Color3B& color) { m_placeholderColor = color; }
    const Color3B& GetPlaceholderFontColor() const { return m_placeholderColor; }
    void SetFontName(const std::string& font) { m_strFont = font; }
    const std::string& GetFontName() const { return m_strFont; }
    void SetFontSize(float size) { m_fFontSize = size; }
    float GetFontSize() const { return m_fFontSize; }
    void SetFontColor(const Color3B& color) { m_fontColor = color; }
    const Color3B& GetFontColor() const { return m_fontColor; }

    // 0 or less: no limit.
    void SetMaxLength(int length) { m_nMaxLength = length; }
    int GetMaxLength() const { return m_nMaxLength; }
    void SetInputMode(InputMode mode) { m_inputMode = mode; }
    InputMode GetInputMode() const { return m_inputMode; }
    void SetInputFlag(InputFlag flag) { m_inputFlag = flag; }
    InputFlag GetInputFlag() const { return m_inputFlag; }
    void SetReturnType(ReturnType type) { m_returnType = type; }
    ReturnType GetReturnType() const { return m_returnType; }
    // Not retained: the delegate (the scene) outlives its boxes.
    void SetDelegate(EditBoxDelegate* delegate) { m_pDelegate = delegate; }
    EditBoxDelegate* GetDelegate() const { return m_pDelegate; }

    const std::string& GetBackgroundPicture() const { return m_strBackground; }
    void SetCapInsets(const Insets& insets) { m_capInsets = insets; }
    const Insets& GetCapInsets() const { return m_capInsets; }

    // ---- keyboard ------------------------------------------------------------------------
    // Starts editing (closing any other box being edited, with kUnknown).
    void OpenKeyboard();
    // Ends editing; kReturn also reports editBoxReturn.
    void CloseKeyboard(EndAction action);
    bool IsEditing() const;
    // The box being edited now; nullptr when none.
    static EditBox* GetEditingBox();
    // The keyboard replaced the whole text; the rules apply, then a change is reported.
    void ReplaceText(const std::string& text);
    // Typed characters appended at the end.
    void InsertText(const std::string& text);
    // Removes the last character.
    void DeleteBackward();

  protected:
    void OnClicked() override { OpenKeyboard(); }

  private:
    std::string ApplyRules(const std::string& text) const;

    std::string m_strText;
    std::string m_strPlaceholder;
    std::string m_strPlaceholderFont;
    float m_fPlaceholderFontSize = 28.0f;
    Color3B m_placeholderColor = Color3B::Gray();
    std::string m_strFont;
    float m_fFontSize = 28.0f;
    Color3B m_fontColor;
    int m_nMaxLength = 0;
    InputMode m_inputMode = InputMode::kAny;
    InputFlag m_inputFlag = InputFlag::kNone;
    ReturnType m_returnType = ReturnType::kDefault;
    EditBoxDelegate* m_pDelegate = nullptr;
    std::string m_strBackground;
    Insets m_capInsets;
};

// The scene implements this to hear its edit boxes; the callbacks run on the UI thread.
class EditBoxDelegate {
  public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/,
                                                EditBox::EndAction /*action*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

}  // namespace kavro::engine
