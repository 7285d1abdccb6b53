// Korean messages for the server's result codes.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

// The scene tells the message table whether the login panel is showing and how to mark that
// the next OK should complete a logout (a seam, foundation/seam.h). Until the scene installs
// them, the login panel counts as showing and nothing is marked.
struct CPopupMessageHooks {
    std::function<bool()> isLoginPanelVisible;
    std::function<void()> setLogout;
};
kavro::foundation::CSeam<CPopupMessageHooks>& PopupMessageHooks();
// PopupMessageHooks().Install(hooks).
void SetPopupMessageHooks(CPopupMessageHooks hooks);

// The message of a result code (exact four-character match), the empty-code message for an
// empty text, and an empty text for "0000" and every code not in the table. "9922" marks the
// logout; "9923" does so too unless the login panel is showing.
std::string GetPopupMessage(const std::string& code);
