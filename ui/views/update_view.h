// What the version check and the update download show: the touch block while the check runs,
// the message box's OK button and its download progress.
//
// Threads: UI thread.
#pragma once

#include <string>

namespace kavro::ui {

class CUpdateView {
  public:
    // Every touch is swallowed while bBlock (the screens keep drawing).
    virtual void BlockInput(bool bBlock) = 0;
    // The message box's OK button: its label, and whether it takes touches.
    virtual void SetMessageOkButton(const std::string& label, bool bEnabled) = 0;
    // The message box's progress bar and its "%d%%" label show percent.
    virtual void ShowDownloadProgress(int percent) = 0;

  protected:
    ~CUpdateView() = default;
};

}  // namespace kavro::ui
