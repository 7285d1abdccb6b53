/*
 * Checks the length of a reply row, then copies its columns into the numbered fields of a record;
 * title items are split into title and count. ListColumnsNeeded guards the customer lists, so
 * ToListData can index the row without further checks. A refusal is only returned, and logging is
 * left to the caller.
 */
#include "workflow/list_rows.h"

#include "ui/list_kind.h"

namespace kavro::workflow {

size_t ListColumnsNeeded(int listKind) {
    switch (listKind) {
        case kavro::ui::kPreviewList:
            return 6;
        case kavro::ui::kReservationList:
        case kavro::ui::kProspectList:
        case kavro::ui::kRecallList:
            return 8;
        case kavro::ui::kCompletedList:
            return 10;
        default:
            return 0;
    }
}

std::optional<ListData> ToListData(const ReplyRow& row, int listKind) {
    const size_t needed = ListColumnsNeeded(listKind);
    // Zero needs its own test: no row is shorter than 0 columns, so an empty row of an unknown
    // kind would otherwise reach row[0].
    if (needed == 0 || row.size() < needed) {
        return std::nullopt;
    }
    ListData record;
    std::array<std::string, ListData::kFieldCount>& f = record.m_strField;
    f[0] = row[0];
    for (size_t c = 1; c <= 5; ++c) {
        f[c + 2] = row[c];  // telephone and the four customer fields: fields 3 to 7
    }
    if (listKind == kavro::ui::kCompletedList) {
        for (size_t c = 6; c <= 9; ++c) {
            // Columns 8 and 9 land in fields 10 and 11, which SampleAddListData reads as the last
            // results.
            f[c + 2] = row[c];  // fields 8 to 11
        }
    } else if (listKind != kavro::ui::kPreviewList) {
        // Only lists 4 to 6 get here, and their 8 required columns make row[7] valid.
        f[1] = row[6];
        f[2] = row[7];
    }
    return record;
}

std::optional<LobbyListResultData> ToLobbyListResult(const ReplyRow& row) {
    if (row.size() < kHistoryColumns) {
        return std::nullopt;
    }
    LobbyListResultData record;
    for (size_t c = 0; c < kHistoryColumns; ++c) {
        record.m_strField[c] = row[c];
    }
    return record;
}

std::optional<InformationQueryData> ToInformationQuery(const ReplyRow& row) {
    if (row.size() < kInformationColumns) {
        return std::nullopt;
    }
    InformationQueryData record;
    for (size_t c = 0; c < kInformationColumns; ++c) {
        record.m_strField[c] = row[c];
    }
    return record;
}

std::optional<TitleCountData> SplitTitleCount(const std::string& item) {
    const size_t dot = item.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    // "A." gives an empty count and ".5" an empty title; neither is refused.
    return TitleCountData{item.substr(0, dot), item.substr(dot + 1)};
}

}  // namespace kavro::workflow
