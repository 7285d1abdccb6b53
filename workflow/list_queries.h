// The customer-list queries and the conversion of their reply rows into the screens' records.
//
// Threads: UI thread. Each query starts one worker on the application's task runner and returns
// at once; its reply comes back to the UI thread for the scene it was started for, with the
// views the query's reply uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/views/screens.h"

namespace kavro::workflow {

using ReplyRows = std::vector<std::vector<std::string>>;

// One page of the open list (CListsView::OpenList).
void QueryData(kavro::ui::CListScreens screens, const std::string& title, const std::string& key,
               const std::string& direction);
// The next customer of the preview title for the chain of the run with token (the list "one").
void QueryNextCustomer(const std::string& title, uint64_t token);
void QueryPreviewDataTitle();
void QueryCallHistory(kavro::ui::CHistoryScreens screens, const std::string& key);
// The history of the next customer of a chain; its outcome goes to the call controller's run
// with token.
void QueryChainHistory(kavro::ui::CHistoryScreens screens, const std::string& key, uint64_t token);
void QueryInformationQuery(kavro::ui::CTitleScreens screens, const std::string& number);
// The completed-calls titles of a date range (the completed-calls search).
void QueryCallCompletedTitle(const std::string& from, const std::string& to);

// The rows of list kind onto ListData (the first completed call also gives the customer's last
// results).
void SampleAddListData(kavro::ui::CViews<kavro::ui::CListsView, kavro::ui::CHistoryView> screens,
                       int kind, const ReplyRows& rows);
// The history records and last results, then their drawing (parked in the background).
void SampleAddLobbyListData(kavro::ui::CHistoryView& history, const ReplyRows& rows);
void SampleAddInformationQuery(kavro::ui::CListsView& lists, const ReplyRows& rows);

}  // namespace kavro::workflow
