#include "host/contact_lookup.h"

#include <mutex>

#include "foundation/session_globals.h"
#include "host/jni_bridge.h"

namespace kavro::host {
namespace {

ContactTicket g_lookupTicket = 0;  // the lookup begun last; guarded by g_muWait
bool g_bLookupAnswered = false;    // its answer is in g_strFindAddress; guarded by g_muWait

}  // namespace

ContactTicket BeginContactLookup() {
    std::lock_guard<std::mutex> lock(g_muWait);
    g_strFindAddress.clear();
    g_bLookupAnswered = false;
    return ++g_lookupTicket;
}

void DeliverContactName(const std::string& name) {
    // Notified under the lock, so the host thread is done with g_cv before the worker can go on.
    std::lock_guard<std::mutex> lock(g_muWait);
    g_strFindAddress = name;
    g_bLookupAnswered = true;
    g_cv.notify_all();
}

bool WaitContactName(ContactTicket ticket, std::chrono::milliseconds timeout, std::string* name) {
    std::unique_lock<std::mutex> lock(g_muWait);
    const bool arrived = g_cv.wait_for(
        lock, timeout, [ticket] { return g_lookupTicket != ticket || g_bLookupAnswered; });
    if (!arrived || g_lookupTicket != ticket) {
        return false;
    }
    if (name) {
        *name = g_strFindAddress;
    }
    return true;
}

std::string FindContactName(const std::string& number, std::chrono::milliseconds timeout,
                            bool* answered, const std::function<void(const std::string&)>& ask) {
    const ContactTicket ticket = BeginContactLookup();
    if (ask) {
        ask(number);
    } else {
        JniBridge::FindTelNum(number);
    }
    std::string name;
    const bool arrived = WaitContactName(ticket, timeout, &name);
    if (answered) {
        *answered = arrived;
    }
    return arrived ? name : std::string();
}

}  // namespace kavro::host
