// The message box as the workflows see it: a message shown with what its buttons do.
//
// Threads: UI thread, except CallbackMsg (any thread).
#pragma once

#include <string>

#include "ui/message_actions.h"

namespace kavro::ui {

class CMessageView {
  public:
    // Shows (or hides) the box with text, with one button or with OK and Cancel.
    virtual void MessageBoxPopup(bool bShow, const std::string& text, bool bTwoButtons) = 0;
    // Shows text in the box and sets what its OK does: the one way to show a message with
    // actions.
    virtual void ShowMessage(const std::string& text, CMessageActions actions,
                             bool bTwoButtons = false) = 0;
    // Any thread: the message of a result code (or the text itself when it is no code), looked
    // up now with the screens as they are now, in a one-button box whose OK closes it. Posted to
    // the UI thread, or parked while the application is in the background.
    virtual void CallbackMsg(const std::string& code) = 0;

  protected:
    ~CMessageView() = default;
};

}  // namespace kavro::ui
