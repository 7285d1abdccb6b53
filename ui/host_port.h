// The host calls the scene makes, behind one seam (foundation/seam.h).
//
// In the product each entry goes to the host activity through JniBridge (the seam's defaults).
// Unit tests of the scene install in-process fakes (a phone that is idle, a permission check
// that is counted) without a JVM. Without a JVM the JniBridge defaults give their failure
// results (IsIdle false), which is also what a headless run sees.
//
// The telephony entries (SendCall to SendSMS) serve the call workflows, which call them from
// the UI thread, their workers and host threads; a set installed without them has no phone
// (the callers use CallIfSet and log).
//
// Threads: a seam; any thread takes a snapshot.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

namespace kavro::ui {

struct CHostPort {
    std::function<bool()> IsIdle;           // no call in progress on the phone
    std::function<void()> CheckPermission;  // the host answers later through InitNativeApp
    std::function<void(const std::string& text, int length)> ShowToastMsg;
    // Telephony: dial (record information text or number, dialled number), hang up, the record
    // information text of an incoming call, the contact lookup (answered through
    // CallbackFindAddress), an SMS.
    std::function<void(const std::string& recordInfo, const std::string& dial)> SendCall;
    std::function<void(const std::string& number)> DropCall;
    std::function<void(const std::string& recordInfo)> SendInboundFile;
    std::function<void(const std::string& number)> FindTelNum;
    std::function<void(int kind, const std::string& number, const std::string& text)> SendSMS;
};

// Every entry is set: Uninstall() returns to the JniBridge calls; whoever installs a set
// installs at least the first three entries.
kavro::foundation::CSeam<CHostPort>& HostPort();

}  // namespace kavro::ui
