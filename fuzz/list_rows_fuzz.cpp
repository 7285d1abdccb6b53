// The row conversions of the list screens on arbitrary replies: the input is the request type
// in decimal, a line end, then a decrypted reply text ("0000&message&c0^c1^...&..."), split into
// rows by the reply reader as on the wire. Every conversion keeps each row with the columns its
// records need, field for field, skips every shorter one and never reads past a row; the titles
// split at their last ".".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/ui_thread_queue.h"
#include "protocol/request_process.h"
#include "ui/list_kind.h"
#include "ui/views/history_view.h"
#include "ui/views/lists_view.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"

using namespace kavro::workflow;

namespace {

// Aborts rather than asserts, so a broken rule stops the run at the offending input even in a
// build with NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Keeps what the conversions show: the two views they take (every other operation of them is
// not theirs to call).
class ShownRows final : public kavro::ui::CListsView, public kavro::ui::CHistoryView {
  public:
    int OpenList() const override { std::abort(); }
    void SetOpenList(int) override { std::abort(); }
    kavro::ui::CListFilters ListFilters(int) const override { std::abort(); }
    void ShowCustomerList(int kind, std::vector<ListData> records) override {
        listKind = kind;
        list = std::move(records);
    }
    void EmptyInformationRows() override { std::abort(); }
    void ShowInformationRows(std::vector<InformationQueryData> records) override {
        information = std::move(records);
    }
    void ShowPreviewTitles(std::vector<TitleCountData>) override { std::abort(); }
    void ShowCompletedTitles(std::vector<TitleCountData>) override { std::abort(); }
    void SetLobbyResult(LobbyRecords records, const std::string& call,
                        const std::string& consult) override {
        lobby = std::move(records);
        lobbyCall = call;
        lobbyConsult = consult;
    }
    void SetLastResults(const std::string& call, const std::string& consult) override {
        lastCall = call;
        lastConsult = consult;
        // Counted, not just flagged, so that CheckCustomerList can tell a single call from none or
        // from one per row.
        ++lastResultsSet;
    }
    LobbyRecords GetLobbyResult() const override { std::abort(); }
    std::string GetLastCallResult() const override { std::abort(); }
    std::string GetLastConsultResult() const override { std::abort(); }
    bool HasCallHistoryRows() const override { std::abort(); }
    bool FirstCustomerResults(std::string*, std::string*) const override { std::abort(); }
    void EmptyCallHistory() override { std::abort(); }
    void ShowCallHistory(const LobbyRecords&) override { std::abort(); }

    // No request type read from the input is negative, so a kind other than -1 proves that
    // ShowCustomerList was called, even with an empty list.
    int listKind = -1;
    std::vector<ListData> list;
    LobbyRecords lobby;
    std::string lobbyCall, lobbyConsult, lastCall, lastConsult;
    int lastResultsSet = 0;
    std::vector<InformationQueryData> information;
};

// The rows that have at least `needed` columns, in order.
std::vector<const ReplyRow*> LongEnough(const ReplyRows& rows, size_t needed) {
    std::vector<const ReplyRow*> kept;
    for (const ReplyRow& row : rows) {
        if (needed > 0 && row.size() >= needed) {
            // The pointers lead into rows, so they hold only while the caller leaves that
            // container unchanged.
            kept.push_back(&row);
        }
    }
    return kept;
}

// Tests the conversion twice: row by row through ToListData, then as a whole through
// SampleAddListData, whose result must agree with the rows LongEnough keeps.
void CheckCustomerList(int kind, const ReplyRows& rows) {
    const size_t needed = ListColumnsNeeded(kind);
    // The loop below reads row[5] of each converted row, so a smaller minimum would let it run
    // past the end.
    Check(needed >= 6);
    for (const ReplyRow& row : rows) {
        const std::optional<ListData> record = ToListData(row, kind);
        Check(record.has_value() == (row.size() >= needed));
        if (!record) {
            continue;
        }
        const auto& f = record->m_strField;
        Check(f[0] == row[0]);
        for (size_t c = 1; c <= 5; ++c) {
            // Columns 1 to 5 land two fields further on: for the row a^b^c^d^e^f, field 0 is a,
            // field 3 is b and field 7 is f. Fields 1 and 2 are not compared.
            Check(f[c + 2] == row[c]);
        }
    }
    ShownRows scene;
    SampleAddListData(scene, kind, rows);
    const auto kept = LongEnough(rows, needed);
    // The view must be told the kind even when no row is long enough; the list is then empty.
    Check(scene.listKind == kind && scene.list.size() == kept.size());
    const bool completed = kind == kavro::ui::kCompletedList;
    // Only the completed list passes on last results, and once per reply however many rows it has;
    // with no kept row they are not set at all.
    Check(scene.lastResultsSet == (completed && !kept.empty() ? 1 : 0));
    if (completed && !kept.empty()) {
        // The results come from the first row that was kept, not the first received: if row 0 is
        // too short and row 1 is long enough, columns 8 and 9 of row 1 count.
        Check(scene.lastCall == (*kept[0])[8] && scene.lastConsult == (*kept[0])[9]);
    }
}

void CheckHistory(const ReplyRows& rows) {
    for (const ReplyRow& row : rows) {
        const std::optional<LobbyListResultData> record = ToLobbyListResult(row);
        Check(record.has_value() == (row.size() >= kHistoryColumns));
        // The test of record in the loop condition skips refused rows, whose columns may end
        // before kHistoryColumns.
        for (size_t c = 0; record && c < kHistoryColumns; ++c) {
            Check(record->m_strField[c] == row[c]);
        }
    }
    ShownRows scene;
    SampleAddLobbyListData(scene, rows);
    const auto kept = LongEnough(rows, kHistoryColumns);
    Check(scene.lobby.size() == kept.size());
    if (!kept.empty()) {
        // Columns 2 and 3 of the first kept row become the call and consult results; short rows
        // before it have no say.
        Check(scene.lobbyCall == (*kept[0])[2] && scene.lobbyConsult == (*kept[0])[3]);
    } else {
        Check(scene.lobbyCall.empty() && scene.lobbyConsult.empty());
    }
    // Without a main scene the drawing step it posted does nothing.
    kavro::engine::UiThreadQueue::Instance().RunPending();
}

void CheckInformation(const ReplyRows& rows) {
    for (const ReplyRow& row : rows) {
        const std::optional<InformationQueryData> record = ToInformationQuery(row);
        Check(record.has_value() == (row.size() >= kInformationColumns));
        for (size_t c = 0; record && c < kInformationColumns; ++c) {
            Check(record->m_strField[c] == row[c]);
        }
    }
    ShownRows scene;
    SampleAddInformationQuery(scene, rows);
    // Comparing the count is enough to show that short rows were dropped, since the loop above has
    // already compared the fields of each converted row.
    Check(scene.information.size() == LongEnough(rows, kInformationColumns).size());
}

// An item splits at its last dot: "a.b.3" gives the title "a.b" and the count "3", while "a."
// gives an empty count. An item without a dot gives no record.
void CheckTitles(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        const std::optional<TitleCountData> title = SplitTitleCount(item);
        Check(title.has_value() == (item.find('.') != std::string::npos));
        if (title) {
            // Joining the halves must restore the item, so no character is lost or trimmed; the
            // next check proves that the dot chosen was the last one.
            Check(title->m_strTitle + "." + title->m_strCount == item);
            Check(title->m_strCount.find('.') == std::string::npos);
        }
    }
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Short rows are logged; the trace channel's copy on stderr would only slow the run.
    kavro::engine::SetDebugToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    // The type has one or two digits, so it stays within 0 to 99 and the sum below cannot
    // overflow. An empty first line is turned away too.
    if (lineEnd == std::string::npos || lineEnd == 0 || lineEnd > 2) {
        return 0;
    }
    int type = 0;
    for (size_t i = 0; i < lineEnd; ++i) {
        if (input[i] < '0' || input[i] > '9') {
            return 0;
        }
        // For "17" the value goes from 1 to 1 * 10 + 7 = 17.
        type = type * 10 + (input[i] - '0');
    }
    CRequestProcess reply;
    // The reply's DoParse takes no arguments and works from the object's own state, so the work
    // code and the parsed text have to be in place before it runs.
    reply.m_strReqWorkGubun = CRequestProcess::WorkCodeOf(type);
    reply.m_ReplyInfo.DoParse(input.substr(lineEnd + 1));
    reply.DoParse();
    // A reference into reply, which therefore has to outlive the checks below.
    const ReplyRows& rows = reply.m_vtReplyRows;
    switch (type) {
        case CRequestProcess::REQ_PREVIEW_LIST:
        case CRequestProcess::REQ_RESERVED_LIST:
        case CRequestProcess::REQ_PROSPECT_LIST:
        case CRequestProcess::REQ_RECALL_LIST:
        case CRequestProcess::REQ_COMPLETE_LIST:
            // The request type doubles as the list kind, which is why CheckCustomerList can
            // compare it with kCompletedList.
            CheckCustomerList(type, rows);
            break;
        case CRequestProcess::REQ_CALL_HISTORY:
            CheckHistory(rows);
            break;
        case CRequestProcess::REQ_INFO_QUERY:
            CheckInformation(rows);
            break;
        case CRequestProcess::REQ_PREVIEW_TITLE:
        case CRequestProcess::REQ_COMPLETE_TITLE:
            // Titles are taken from the reply's single items, not from its rows.
            CheckTitles(reply.m_vtReplyItems);
            break;
        // Other types have still sent their text through the reply reader; they merely have no
        // conversion to check here.
        default:
            break;
    }
    return 0;
}
