// What the main screen shows of the session: the agent, the options the server allows, the
// record indicators, the statistics and the status strip's periodic refresh.
//
// Threads: UI thread.
#pragma once

#include <cstddef>
#include <string>

namespace kavro::ui {

class CSessionView {
  public:
    virtual void ShowAgentName(const std::string& name) = 0;
    // Automatic calling offered (its check box and label show) or not.
    virtual void OfferAutoCall(bool bOffer) = 0;
    // The no-answer limit of the in-option popup, and whether the agent may change it.
    virtual void SetNoAnswerLimit(int value, bool bEditable) = 0;
    virtual void ShowIgnoreCount(int value) = 0;
    // The record indicators of the status strip shown or hidden.
    virtual void EnableRecordUI(bool bEnable) = 0;
    // Statistics row (1 and up; row 0 is the poll's result count) shows value, when it has such
    // a row and the value differs.
    virtual void ShowStatistic(size_t row, const std::string& value) = 0;
    // The 0.1-second refresh of the status display.
    virtual void StartUITimer() = 0;
    virtual void StopUITimer() = 0;

  protected:
    ~CSessionView() = default;
};

}  // namespace kavro::ui
