// Replaceable targets of the host entry points.
//
// The entry points (entry_points.cpp) only convert their arguments and forward here; the
// workflows that own each event install their handler at start-up: the main scene's
// ReturnNative for InitNativeApp, the inbound-call workflow for SendIncomingNumber and
// SendInboundOffhook, the call-end workflow for DisconnectCall.
//
// Host threads may call an entry point while a handler is being replaced. The registry hands
// each call a copy of the handler taken under its lock and runs it without the lock, so a
// replacement never waits for a running handler; a handler that was just replaced may still
// finish one call that had already started.
#pragma once

#include <functional>
#include <string>

namespace kavro::host {

using ReturnNativeHandler = std::function<void(int type, const std::string& text)>;  // UI thread
using IncomingNumberHandler = std::function<void(const std::string& number)>;        // host thread
using InboundOffhookHandler = std::function<void()>;                                 // host thread
using DisconnectCallHandler = std::function<void(const std::string& recordInfo)>;    // host thread

// An empty function removes the handler.
void SetReturnNativeHandler(ReturnNativeHandler handler);
void SetIncomingNumberHandler(IncomingNumberHandler handler);
void SetInboundOffhookHandler(InboundOffhookHandler handler);
void SetDisconnectCallHandler(DisconnectCallHandler handler);
void ClearEntryHandlers();

// Run the current handler on the calling thread; false when none is installed.
bool RunReturnNative(int type, const std::string& text);
bool RunIncomingNumber(const std::string& number);
bool RunInboundOffhook();
bool RunDisconnectCall(const std::string& recordInfo);

}  // namespace kavro::host
