// The customer-list queries and the conversion of their reply rows into the screens' records.
//
// Threads: UI thread, except that the next-customer chain calls QueryData from a registration
// worker and QueryCallHistory from the QueryData worker. Each query starts one worker and
// returns at once. The Sample* conversions run where their rows arrive (see each).
#pragma once

#include <string>
#include <vector>

namespace kavro::ui {
class CSceneOperations;
}

namespace kavro::workflow {

using ReplyRows = std::vector<std::vector<std::string>>;

// One page of the open list (m_nListKind), or the next customer of automatic calling and quick
// results (direction kavro::ui::paging::kOneCustomer).
void QueryData(kavro::ui::CSceneOperations& scene, const std::string& title, const std::string& key,
               const std::string& direction);
void QueryPreviewDataTitle(kavro::ui::CSceneOperations& scene);
// Any thread.
void QueryCallHistory(kavro::ui::CSceneOperations& scene, const std::string& key);
void QueryInformationQuery(kavro::ui::CSceneOperations& scene, const std::string& number);
// The completed-calls titles of a date range (the completed-calls search).
void QueryCallCompletedTitle(kavro::ui::CSceneOperations& scene, const std::string& from,
                             const std::string& to);

// UI thread: the rows of list kind onto ListData (the first completed call also gives the
// customer's last results).
void SampleAddListData(kavro::ui::CSceneOperations& scene, int kind, const ReplyRows& rows);
// The history worker's thread: converts, then draws on the UI thread.
void SampleAddLobbyListData(kavro::ui::CSceneOperations& scene, const ReplyRows& rows);
// UI thread.
void SampleAddInformationQuery(kavro::ui::CSceneOperations& scene, const ReplyRows& rows);

}  // namespace kavro::workflow
