// The host calls the scene makes, behind one small replaceable seam.
//
// In the product each entry goes to the host activity through JniBridge. Unit tests of the
// scene replace single entries with in-process fakes (a phone that is idle, a permission check
// that is counted) without a JVM. Without a JVM the JniBridge defaults give their failure
// results (IsIdle false), which is also what a headless run sees.
//
// Threads: replaced before the scene starts (or between tests); called on the UI thread.
#pragma once

#include <functional>
#include <string>

namespace kavro::ui {

struct CHostPort {
    std::function<bool()> IsIdle;           // no call in progress on the phone
    std::function<void()> CheckPermission;  // the host answers later through InitNativeApp
    std::function<void(const std::string& text, int length)> ShowToastMsg;
};

// The calls in use; every entry is set.
const CHostPort& HostPort();
// Replaces the entries that are set in port; empty entries keep their current function.
void SetHostPort(const CHostPort& port);
// Back to the JniBridge calls.
void ResetHostPort();

}  // namespace kavro::ui
