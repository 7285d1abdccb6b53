// The customer-list queries and the conversion of their reply rows into the screens' records.
//
// Threads: UI thread. Each query starts one worker on the application's task runner and returns
// at once; its reply comes back to the UI thread for the scene it was started for.
#pragma once

#include <cstdint>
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
void QueryCallHistory(kavro::ui::CSceneOperations& scene, const std::string& key);
// The history of the next customer of a chain; its outcome goes to the call controller's run
// with token.
void QueryChainHistory(kavro::ui::CSceneOperations& scene, const std::string& key, uint64_t token);
void QueryInformationQuery(kavro::ui::CSceneOperations& scene, const std::string& number);
// The completed-calls titles of a date range (the completed-calls search).
void QueryCallCompletedTitle(kavro::ui::CSceneOperations& scene, const std::string& from,
                             const std::string& to);

// UI thread: the rows of list kind onto ListData (the first completed call also gives the
// customer's last results).
void SampleAddListData(kavro::ui::CSceneOperations& scene, int kind, const ReplyRows& rows);
// UI thread: the history records and last results, then their drawing (parked in the
// background).
void SampleAddLobbyListData(kavro::ui::CSceneOperations& scene, const ReplyRows& rows);
// UI thread.
void SampleAddInformationQuery(kavro::ui::CSceneOperations& scene, const ReplyRows& rows);

}  // namespace kavro::workflow
