// The paging directions a list query sends (its third parameter), as the server reads them.
#pragma once

namespace kavro::ui::paging {

// The rows before the given key (the first row shown): the previous page.
inline constexpr const char* kPrevious = "0";
// The first page, or the rows after the given key (the last row shown): the next page.
inline constexpr const char* kNext = "1";
// The refresh of a chosen preview title: no direction.
inline constexpr const char* kNone = "";
// The next customer of automatic calling or a quick result: one row.
inline constexpr const char* kOneCustomer = "one";

// A full page; a shorter one is the last.
inline constexpr unsigned kPageRows = 20;

}  // namespace kavro::ui::paging
