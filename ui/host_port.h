// The host calls the scene makes, behind one seam (foundation/seam.h).
//
// In the product each entry goes to the host activity through JniBridge (the seam's defaults).
// Unit tests of the scene install in-process fakes (a phone that is idle, a permission check
// that is counted) without a JVM. Without a JVM the JniBridge defaults give their failure
// results (IsIdle false), which is also what a headless run sees.
//
// Threads: a seam; called on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

namespace kavro::ui {

struct CHostPort {
    std::function<bool()> IsIdle;           // no call in progress on the phone
    std::function<void()> CheckPermission;  // the host answers later through InitNativeApp
    std::function<void(const std::string& text, int length)> ShowToastMsg;
};

// Every entry is set: Uninstall() returns to the JniBridge calls; whoever installs a set
// installs all three entries.
kavro::foundation::CSeam<CHostPort>& HostPort();

}  // namespace kavro::ui
