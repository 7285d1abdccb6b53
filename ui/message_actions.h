// What the message box's OK button does: m_nOkAction when the box has one button,
// m_nConfirmAction when it has two (OK and Cancel). The values are those of the console's
// message-box contract and stay as they are.
#pragma once

#include <cstdint>

namespace kavro::ui {

// One button.
enum OkAction : int32_t {
    OK_QUIT = 0,           // ends the program
    OK_DOWNLOAD = 2,       // starts the update download
    OK_CLOSE = 3,          // closes the box, completing a pending logout (m_bLogout)
    OK_CLOSE_RESTORE = 4,  // closes the box and restores its one-button layout
};

// Two buttons.
enum ConfirmAction : int32_t {
    CONFIRM_NONE = 0,
    CONFIRM_RELOGIN = 1,  // sets m_bRelogin and logs in again
    CONFIRM_NEW_CUSTOMER = 4,
    CONFIRM_CHANGE_COMPLETED = 5,
    CONFIRM_DELETE_RECORDS = 6,
};

// The actions a message box is shown with.
struct CMessageActions {
    OkAction ok = OK_CLOSE;
    ConfirmAction confirm = CONFIRM_NONE;
};

}  // namespace kavro::ui
