// The list screens: the customer list of a kind with the search filters the agent typed for it,
// the information query's rows, and the title choosers.
//
// Threads: UI thread.
#pragma once

#include <string>
#include <vector>

#include "ui/list_records.h"

namespace kavro::ui {

// What the searches of the recall and completed-call lists send beside the page (the request's
// parameters 4 to 10, empty for the other lists).
struct CListFilters {
    std::string strFrom, strTo;  // dates YYYYMMDD
    std::string strNumber;       // the recall search's number
    std::string strCustomer[4];  // the recall search's customer texts
};

class CListsView {
  public:
    // The list kind that is open (ui/list_kind.h; also the request type of its query).
    virtual int OpenList() const = 0;
    virtual void SetOpenList(int kind) = 0;
    // The search texts of kind's form, as the agent last confirmed them.
    virtual CListFilters ListFilters(int kind) const = 0;
    // The customer list of kind shows records, replacing its rows; the title chooser or search
    // form that asked for them closes, and a loaded preview list is forgotten when another
    // list replaces it.
    virtual void ShowCustomerList(int kind, std::vector<ListData> records) = 0;
    virtual void EmptyInformationRows() = 0;
    virtual void ShowInformationRows(std::vector<InformationQueryData> records) = 0;
    // The preview title chooser opens with titles added to its list.
    virtual void ShowPreviewTitles(std::vector<TitleCountData> titles) = 0;
    // The completed-calls title list shows titles.
    virtual void ShowCompletedTitles(std::vector<TitleCountData> titles) = 0;

  protected:
    ~CListsView() = default;
};

}  // namespace kavro::ui
