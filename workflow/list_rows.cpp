#include "workflow/list_rows.h"

namespace kavro::workflow {

size_t ListColumnsNeeded(int listKind) {
    switch (listKind) {
        case 3:
            return 6;
        case 4:
        case 5:
        case 6:
            return 8;
        case 8:
            return 10;
        default:
            return 0;
    }
}

std::optional<ListData> ToListData(const ReplyRow& row, int listKind) {
    const size_t needed = ListColumnsNeeded(listKind);
    if (needed == 0 || row.size() < needed) {
        return std::nullopt;
    }
    ListData record;
    std::array<std::string, ListData::kFieldCount>& f = record.m_strField;
    f[0] = row[0];
    for (size_t c = 1; c <= 5; ++c) {
        f[c + 2] = row[c];  // telephone and the four customer fields: fields 3 to 7
    }
    if (listKind == 8) {
        for (size_t c = 6; c <= 9; ++c) {
            f[c + 2] = row[c];  // fields 8 to 11
        }
    } else if (listKind != 3) {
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
    return TitleCountData{item.substr(0, dot), item.substr(dot + 1)};
}

}  // namespace kavro::workflow
