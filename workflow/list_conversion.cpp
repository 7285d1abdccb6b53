// The conversion steps of the list screens: reply rows into the scene's row records, then the
// drawing step. Short rows are skipped with a log line (see list_rows.h).
#include "foundation/app_log.h"
#include "ui/list_kind.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/ui_steps.h"

namespace {

void LogShortRow(const char* where, size_t index, size_t columns, size_t needed) {
    AddLog("%s skipped row %zu: %zu columns, %zu needed", where, index, columns, needed);
}

}  // namespace

namespace kavro::workflow {

void SampleAddListData(kavro::ui::CViews<kavro::ui::CListsView, kavro::ui::CHistoryView> screens,
                       int kind, const ReplyRows& rows) {
    const size_t needed = ListColumnsNeeded(kind);
    std::vector<ListData> records;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<ListData> record = ToListData(rows[i], kind);
        if (!record) {
            LogShortRow("SampleAddListData", i, rows[i].size(), needed);
            continue;
        }
        // The first completed call carries the customer's last results.
        if (kind == kavro::ui::kCompletedList && records.empty()) {
            screens.Get<kavro::ui::CHistoryView>().SetLastResults(record->m_strField[10],
                                                                  record->m_strField[11]);
        }
        records.push_back(std::move(*record));
    }
    screens.Get<kavro::ui::CListsView>().ShowCustomerList(kind, std::move(records));
}

void SampleAddLobbyListData(kavro::ui::CHistoryView& history, const ReplyRows& rows) {
    LobbyRecords records;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<LobbyListResultData> record = ToLobbyListResult(rows[i]);
        if (!record) {
            LogShortRow("SampleAddLobbyListData", i, rows[i].size(), kHistoryColumns);
            continue;
        }
        records.push_back(std::make_shared<LobbyListResultData>(std::move(*record)));
    }
    // The most recent call (the first row) gives the customer's last results.
    const std::string callResult = records.empty() ? std::string() : records[0]->m_strField[2];
    const std::string consultResult = records.empty() ? std::string() : records[0]->m_strField[3];
    history.SetLobbyResult(records, callResult, consultResult);

    // The records travel with the drawing step: a later reply cannot change what it draws.
    using CHistoryOnly = kavro::ui::CViews<kavro::ui::CHistoryView>;
    ShowOnUiThread<CHistoryOnly>(
        kavro::ui::CSceneHandle::Current(), g_pAddLobbyResultFunction,
        [records](CHistoryOnly s) { s.Get<kavro::ui::CHistoryView>().ShowCallHistory(records); });
}

void SampleAddInformationQuery(kavro::ui::CListsView& lists, const ReplyRows& rows) {
    std::vector<InformationQueryData> records;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<InformationQueryData> record = ToInformationQuery(rows[i]);
        if (!record) {
            LogShortRow("SampleAddInformationQuery", i, rows[i].size(), kInformationColumns);
            continue;
        }
        records.push_back(std::move(*record));
    }
    lists.ShowInformationRows(std::move(records));
}

}  // namespace kavro::workflow
