// The customer on the call screen: the panel's texts, the key of the customer record, the
// preview title it came from, and the caller's screen of an inbound call.
//
// Threads: UI thread. The texts and keys are guarded models, so the periodic refresh may read
// them while the UI thread writes.
#pragma once

#include <cstddef>
#include <string>

namespace kavro::ui {

class CCustomerView {
  public:
    // The panel's text i (number, customer fields 1 to 4, memo).
    virtual std::string GetCallInfoText(size_t i) const = 0;
    virtual void SetCallInfoText(size_t i, const std::string& text) = 0;
    virtual std::string GetSelectKey() const = 0;
    virtual void SetSelectKey(const std::string& key) = 0;
    // The key of the customer last taken from the preview list onto the call screen; empty
    // when none was.
    virtual std::string GetPreviewKey() const = 0;
    virtual std::string GetPreviewTitle() const = 0;
    virtual void SetPreviewTitle(const std::string& title) = 0;
    // Every screen of a session back to empty (bAll: the statistics too).
    virtual void ClearScreen(bool bAll) = 0;
    // The side menu's list closes: its marker hides, the lobby content shows, the list window
    // goes and no side button stays chosen.
    virtual void CloseSideMenu() = 0;
    // The information query window opens over the lobby with number in the customer panel and
    // in its own number box (the query itself is the workflow's).
    virtual void ShowInformationQueryFor(const std::string& number) = 0;

  protected:
    ~CCustomerView() = default;
};

}  // namespace kavro::ui
