// The targets of the host entry points, behind one seam (foundation/seam.h).
//
// The entry points (entry_points.cpp) only convert their arguments and forward here; the
// features that own each event install their handler at start-up (app/features.cpp): the main
// scene's ReturnNative for InitNativeApp, the inbound-call workflow for SendIncomingNumber and
// SendInboundOffhook, the call-end workflow for DisconnectCall.
//
// Host threads may call an entry point while a handler is being replaced. Each call takes a
// snapshot of the handlers and runs it without the seam's lock, so a replacement never waits
// for a running handler; a handler that was just replaced may still finish one call that had
// already started.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

namespace kavro::host {

struct CEntryHandlers {
    std::function<void(int type, const std::string& text)> ReturnNative;  // UI thread
    std::function<void(const std::string& number)> IncomingNumber;        // host thread
    std::function<void()> InboundOffhook;                                 // host thread
    std::function<void(const std::string& recordInfo)> DisconnectCall;    // host thread
    std::function<void(const std::string& key)> ConfigDelivered;  // host thread, after SendData
                                                                  // stored a known key
};

kavro::foundation::CSeam<CEntryHandlers>& EntryHandlers();

// Run the current handler on the calling thread; false when none is installed.
bool RunReturnNative(int type, const std::string& text);
bool RunIncomingNumber(const std::string& number);
bool RunInboundOffhook();
bool RunDisconnectCall(const std::string& recordInfo);
bool RunConfigDelivered(const std::string& key);

}  // namespace kavro::host
