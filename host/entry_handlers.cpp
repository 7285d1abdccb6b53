#include "host/entry_handlers.h"

#include <memory>
#include <mutex>
#include <utility>

namespace kavro::host {
namespace {

template <typename Fn>
using Slot = std::shared_ptr<const Fn>;

struct Registry {
    std::mutex mutex;
    Slot<ReturnNativeHandler> returnNative;      // guarded by mutex
    Slot<IncomingNumberHandler> incomingNumber;  // guarded by mutex
    Slot<InboundOffhookHandler> inboundOffhook;  // guarded by mutex
    Slot<DisconnectCallHandler> disconnectCall;  // guarded by mutex
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <typename Fn>
void Install(Slot<Fn> Registry::*slot, Fn handler) {
    Slot<Fn> next = handler ? std::make_shared<const Fn>(std::move(handler)) : nullptr;
    Slot<Fn> previous;  // released after the lock, in case its captures are heavy
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    previous = std::exchange(r.*slot, std::move(next));
}

template <typename Fn>
Slot<Fn> Current(Slot<Fn> Registry::*slot) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.*slot;
}

}  // namespace

void SetReturnNativeHandler(ReturnNativeHandler handler) {
    Install(&Registry::returnNative, std::move(handler));
}
void SetIncomingNumberHandler(IncomingNumberHandler handler) {
    Install(&Registry::incomingNumber, std::move(handler));
}
void SetInboundOffhookHandler(InboundOffhookHandler handler) {
    Install(&Registry::inboundOffhook, std::move(handler));
}
void SetDisconnectCallHandler(DisconnectCallHandler handler) {
    Install(&Registry::disconnectCall, std::move(handler));
}

void ClearEntryHandlers() {
    SetReturnNativeHandler(nullptr);
    SetIncomingNumberHandler(nullptr);
    SetInboundOffhookHandler(nullptr);
    SetDisconnectCallHandler(nullptr);
}

bool RunReturnNative(int type, const std::string& text) {
    auto handler = Current(&Registry::returnNative);
    if (!handler) {
        return false;
    }
    (*handler)(type, text);
    return true;
}

bool RunIncomingNumber(const std::string& number) {
    auto handler = Current(&Registry::incomingNumber);
    if (!handler) {
        return false;
    }
    (*handler)(number);
    return true;
}

bool RunInboundOffhook() {
    auto handler = Current(&Registry::inboundOffhook);
    if (!handler) {
        return false;
    }
    (*handler)();
    return true;
}

bool RunDisconnectCall(const std::string& recordInfo) {
    auto handler = Current(&Registry::disconnectCall);
    if (!handler) {
        return false;
    }
    (*handler)(recordInfo);
    return true;
}

}  // namespace kavro::host
