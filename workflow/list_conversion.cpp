// The conversion steps of the list screens: reply rows into the scene's row records, then the
// drawing step. Short rows are skipped with a log line (see list_rows.h).
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "ui/deferred_actions.h"
#include "ui/kavro_mobile.h"
#include "workflow/list_rows.h"

using kavro::engine::PerformInUiThread;

namespace {

void LogShortRow(const char* where, size_t index, size_t columns, size_t needed) {
    AddLog("%s skipped row %zu: %zu columns, %zu needed", where, index, columns, needed);
}

}  // namespace

void kavro_mobile::SampleAddListData(const std::vector<std::vector<std::string>>& rows) {
    const int kind = m_nListKind.load();
    const size_t needed = kavro::workflow::ListColumnsNeeded(kind);
    m_vtListData.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<ListData> record = kavro::workflow::ToListData(rows[i], kind);
        if (!record) {
            LogShortRow("SampleAddListData", i, rows[i].size(), needed);
            continue;
        }
        // The first completed call carries the customer's last results.
        if (kind == 8 && m_vtListData.empty()) {
            SetLastResults(record->m_strField[10], record->m_strField[11]);
        }
        m_vtListData.push_back(std::make_shared<ListData>(std::move(*record)));
    }
    AddListData();
}

void kavro_mobile::SampleAddLobbyListData(const std::vector<std::vector<std::string>>& rows) {
    LobbyRecords records;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<LobbyListResultData> record = kavro::workflow::ToLobbyListResult(rows[i]);
        if (!record) {
            LogShortRow("SampleAddLobbyListData", i, rows[i].size(),
                        kavro::workflow::kHistoryColumns);
            continue;
        }
        records.push_back(std::make_shared<LobbyListResultData>(std::move(*record)));
    }
    // The most recent call (the first row) gives the customer's last results.
    const std::string callResult = records.empty() ? std::string() : records[0]->m_strField[2];
    const std::string consultResult = records.empty() ? std::string() : records[0]->m_strField[3];
    SetLobbyResult(records, callResult, consultResult);

    // The records travel with the drawing step: a later reply cannot change what it draws.
    DeferredAction draw = [records] {
        if (g_pKavroMobile != nullptr) {
            g_pKavroMobile->AddLobbyResultList(records);
        }
    };
    if (!kavro::ui::ParkOrClear(g_pAddLobbyResultFunction, draw)) {
        PerformInUiThread(std::move(draw));
    }
}

void kavro_mobile::SampleAddInformationQuery(const std::vector<std::vector<std::string>>& rows) {
    m_vtInfoQuery.clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<InformationQueryData> record = kavro::workflow::ToInformationQuery(rows[i]);
        if (!record) {
            LogShortRow("SampleAddInformationQuery", i, rows[i].size(),
                        kavro::workflow::kInformationColumns);
            continue;
        }
        m_vtInfoQuery.push_back(std::make_shared<InformationQueryData>(std::move(*record)));
    }
    AddInformationQueryList();
}
