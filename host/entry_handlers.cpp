/*
 * Routes each host event to whichever handler one process-wide seam holds at that moment; the seam
 * is created on first use. The Run functions fetch the handlers anew on every call and keep
 * nothing, and their result says whether a handler was there, not how it fared.
 */
#include "host/entry_handlers.h"

namespace kavro::host {

kavro::foundation::CSeam<CEntryHandlers>& EntryHandlers() {
    static kavro::foundation::CSeam<CEntryHandlers> seam;
    return seam;
}

bool RunReturnNative(int type, const std::string& text) {
    return kavro::foundation::CallIfSet(EntryHandlers().Get()->ReturnNative, type, text);
}

bool RunIncomingNumber(const std::string& number) {
    return kavro::foundation::CallIfSet(EntryHandlers().Get()->IncomingNumber, number);
}

bool RunInboundOffhook() {
    return kavro::foundation::CallIfSet(EntryHandlers().Get()->InboundOffhook);
}

bool RunDisconnectCall(const std::string& recordInfo) {
    return kavro::foundation::CallIfSet(EntryHandlers().Get()->DisconnectCall, recordInfo);
}

bool RunConfigDelivered(const std::string& key) {
    return kavro::foundation::CallIfSet(EntryHandlers().Get()->ConfigDelivered, key);
}

}  // namespace kavro::host
