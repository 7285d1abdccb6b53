// The list kinds of m_nListKind: which customer list is open. A list kind is also the request
// type of its list query (CRequestProcess), so the values are those of the work requests.
#pragma once

namespace kavro::ui {

enum ListKind : int {
    kNoList = 0,
    kPreviewList = 3,      // preview data of the chosen title ("1005")
    kReservationList = 4,  // call reservations ("1006")
    kProspectList = 5,     // prospects ("1007")
    kRecallList = 6,       // recalls, with the recall search ("1008")
    kCompletedList = 8,    // completed calls of the chosen title ("1010")
    kCallHistory = 9,      // the call history of the current customer ("1011")
};

// The list kind of side-menu index 0 to 4 (preview, reservations, prospects, recalls, completed
// calls); kNoList for any other index.
inline ListKind ListKindOfSideIndex(int index) {
    static constexpr ListKind kKinds[] = {kPreviewList, kReservationList, kProspectList,
                                          kRecallList, kCompletedList};
    return index >= 0 && index < 5 ? kKinds[index] : kNoList;
}

}  // namespace kavro::ui
