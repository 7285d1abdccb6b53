// Row records of the list screens: one reply row each, every field a text.
//
// The list queries turn reply rows into these records (workflow/list_rows.h says which column
// goes where and how many columns a row needs); the list screens draw them, one row widget per
// record. The records themselves are plain values: once built they are only read.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One row of a customer list (preview, reservation, prospects, recall, completed calls).
// Field 0 is the record key, 3 the telephone number, 4 to 7 the customer fields 1 to 4; 1, 2, 8
// and 9 are list-specific; 10 and 11 the last call and consult result of a completed call.
struct ListData {
    static constexpr size_t kFieldCount = 12;
    std::array<std::string, kFieldCount> m_strField;
};

// One call of a customer's call history: 2 is the call result text ("3.무응답"), 3 the consult
// result text, 4 the memo.
struct LobbyListResultData {
    static constexpr size_t kFieldCount = 5;
    std::array<std::string, kFieldCount> m_strField;
};

// One row of the information query of a telephone number; field 0 is the row key.
struct InformationQueryData {
    static constexpr size_t kFieldCount = 13;
    std::array<std::string, kFieldCount> m_strField;
};

// One preview title with its count, or one completed-calls title with its second text.
struct TitleCountData {
    std::string m_strTitle;
    std::string m_strCount;
};

using LobbyRecords = std::vector<std::shared_ptr<LobbyListResultData>>;
