// The call history of the customer on the call screen: its rows and the results of its last
// call, which the registration checks.
//
// Threads: UI thread. The records and last results are guarded models.
#pragma once

#include <string>

#include "ui/list_records.h"

namespace kavro::ui {

class CHistoryView {
  public:
    // The history records and the first row's results, replaced together.
    virtual void SetLobbyResult(LobbyRecords records, const std::string& callResult,
                                const std::string& consultResult) = 0;
    virtual void SetLastResults(const std::string& callResult,
                                const std::string& consultResult) = 0;
    virtual LobbyRecords GetLobbyResult() const = 0;
    virtual std::string GetLastCallResult() const = 0;
    virtual std::string GetLastConsultResult() const = 0;
    // Whether the history list shows any row.
    virtual bool HasCallHistoryRows() const = 0;
    // The call and consult result texts of the first row of the customer list; false when the
    // list has no row.
    virtual bool FirstCustomerResults(std::string* callResult,
                                      std::string* consultResult) const = 0;
    // The history list empties: every row goes, its inner area back to the view's height.
    virtual void EmptyCallHistory() = 0;
    virtual void ShowCallHistory(const LobbyRecords& records) = 0;

  protected:
    ~CHistoryView() = default;
};

}  // namespace kavro::ui
