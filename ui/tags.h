// The command tags of the layouts: the tag a touchable control carries in its layout file is
// the command the touch dispatcher runs for it. The values are those stored in the layouts
// (resources/csd); a control is found by its tag, so a value here never changes alone.
//
// Tags run in blocks of a hundred per screen: x100 and up are commands, x050 and up the edit
// boxes made by code (kavro_mobile_edit_boxes.cpp).
#pragma once

namespace kavro::ui::tag {

// ---- login screen (Login.csb) -------------------------------------------------------------
inline constexpr int kLogin = 100;
inline constexpr int kLoginNoAction = 101;  // carries the handler, does nothing
inline constexpr int kOpenOptions = 104;
inline constexpr int kLoginEditFirst = 50;  // user ID, service ID, agent name, password: 50-53

// ---- call screen and side menu (Lobby.csb) --------------------------------------------------
inline constexpr int kCallInfoEditFirst = 1050;  // number, customer fields 1-4, memo: 1050-1055
inline constexpr int kClearScreen = 1100;
inline constexpr int kCall = 1101;
inline constexpr int kOpenInformationQuery = 1103;
inline constexpr int kSideMenuFirst = 1105;  // preview, reservations, prospects, recalls,
inline constexpr int kSideMenuLast = 1109;   // completed calls: 1105-1109
inline constexpr int kLogout = 1110;
inline constexpr int kExit = 1111;
inline constexpr int kOpenInOptions = 1112;
inline constexpr int kRefreshList = 1120;
inline constexpr int kPreviousPage = 1121;
inline constexpr int kNextPage = 1122;
inline constexpr int kTwoNumber = 1123;
inline constexpr int kAutoCall = 1124;
inline constexpr int kResultFieldFirst = 1150;  // result, consult, date, hour, minute: 1150-1154
inline constexpr int kResultFieldLast = 1154;
inline constexpr int kHistoryRow = 1200;

// ---- list popup (ListPopup.csb) --------------------------------------------------------------
inline constexpr int kListPopupChoice = 2100;
inline constexpr int kListPopupClose = 2101;

// ---- preview titles (PreviewData.csb, SelectPreviewData.csb) --------------------------------
inline constexpr int kPreviewTitleRow = 3100;
inline constexpr int kPreviewTitleClose = 3101;
inline constexpr int kPreviewTitle = 3150;  // the chosen title's label; touching it asks anew
inline constexpr int kPreviewTitleCount = 3151;

// ---- customer list (ListData.csb) ------------------------------------------------------------
inline constexpr int kListRow = 4100;

// ---- recall search (CallAgain.csb) -----------------------------------------------------------
inline constexpr int kRecallEditFirst = 5050;  // 5050-5056
inline constexpr int kRecallSearch = 5101;
inline constexpr int kRecallClose = 5102;

// ---- completed calls (CallCompleted.csb) -----------------------------------------------------
inline constexpr int kCompletedEditFirst = 6050;  // 6050, 6051
inline constexpr int kCompletedTitleRow = 6100;
inline constexpr int kCompletedSearch = 6101;
inline constexpr int kCompletedClose = 6102;

// ---- information query (InformationQuery.csb) ------------------------------------------------
inline constexpr int kInformationEdit = 7050;
inline constexpr int kInformationRow = 7100;
inline constexpr int kInformationSearch = 7101;
inline constexpr int kInformationClose = 7102;

// ---- exit / logout confirmation (ExitAndLogoutPopup.csb) -------------------------------------
inline constexpr int kExitOrLogoutConfirm = 8100;
inline constexpr int kExitOrLogoutCancel = 8101;

// ---- message box (MessageBox.csb) ------------------------------------------------------------
inline constexpr int kMessageConfirm = 9100;
inline constexpr int kMessageCancel = 9101;

// ---- options (OptionPopup.csb, InOption.csb, EraseRecord.csb) --------------------------------
inline constexpr int kServerAddressEdit = 10050;
inline constexpr int kCloseOptions = 10100;
inline constexpr int kOpenEraseRecords = 10101;
inline constexpr int kAlarmCheck = 10200;      // recording notifications
inline constexpr int kUseDataCheck = 10201;    // uploads over mobile data
inline constexpr int kInboundCheck = 10202;    // inbound call handling
inline constexpr int kAlarmDiskCheck = 10203;  // free-space warning
inline constexpr int kFreeSpaceSlider = 10300;
inline constexpr int kEraseDateEditFirst = 11050;  // 11050, 11051
inline constexpr int kEraseRecords = 11100;
inline constexpr int kEraseRecordsClose = 11101;
inline constexpr int kNoAnswerEdit = 12050;
inline constexpr int kIgnoreCountEdit = 12051;
inline constexpr int kLogUpload = 12100;  // dispatched with the log upload of the recording sweep
inline constexpr int kDeleteAllLogs = 12101;
inline constexpr int kDeleteErrorLogs = 12102;
inline constexpr int kCopyLogs = 12103;
inline constexpr int kInOptionsClose = 12104;

}  // namespace kavro::ui::tag
