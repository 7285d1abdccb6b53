// Reply rows to row records: which column of a reply row fills which field of a record, and
// how many columns a row must have.
//
// Short rows. The server is expected to send every column a record needs. A row with fewer
// columns than that is a protocol fault: it is never read past its end and never padded into a
// record with invented empty fields; the conversion refuses it (std::nullopt), and the caller
// skips the row and writes a log line naming the list, the columns found and the columns
// needed. The other rows of the reply are converted as usual. Columns beyond those needed are
// ignored.
//
// Threads: pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/list_records.h"

namespace kavro::workflow {

using ReplyRow = std::vector<std::string>;

inline constexpr size_t kHistoryColumns = 5;
inline constexpr size_t kInformationColumns = 13;

// Columns a row of list kind needs: 6 for the preview list (3), 8 for reservations, prospects
// and recalls (4, 5, 6), 10 for completed calls (8); 0 for a kind without a customer list.
size_t ListColumnsNeeded(int listKind);

// A customer-list row of list kind:
//   field  0  3  4  5  6  7 : c0 c1 c2 c3 c4 c5 (key, telephone, customer fields 1 to 4)
//   fields 1, 2             : c6, c7 for lists 4 to 6 (list-specific), else empty
//   fields 8, 9, 10, 11     : c6, c7, c8, c9 for completed calls (8), else empty
// nullopt when the row is short or the kind has no customer list.
std::optional<ListData> ToListData(const ReplyRow& row, int listKind);

// A call-history row: fields 0 to 4 = c0 to c4.
std::optional<LobbyListResultData> ToLobbyListResult(const ReplyRow& row);

// An information-query row: fields 0 to 12 = c0 to c12.
std::optional<InformationQueryData> ToInformationQuery(const ReplyRow& row);

// A title item "title.count", split at its last "." ("B.12.3" is title "B.12", count "3");
// nullopt for an item without ".".
std::optional<TitleCountData> SplitTitleCount(const std::string& item);

}  // namespace kavro::workflow
