#include "recording/sweep_host.h"

#include "host/jni_bridge.h"

namespace kavro::recording {

namespace {

CSweepHost JniDefaults() {
    CSweepHost host;
    host.IsWifi = &JniBridge::IsWifi;
    host.GetCallLog = &JniBridge::GetCallLog;
    host.RecordNotification = &JniBridge::RecordNotification;
    host.ShowToastMsg = &JniBridge::ShowToastMsg;
    host.CheckDiskSpace = &JniBridge::CheckDiskSpace;
    return host;
}

}  // namespace

kavro::foundation::CSeam<CSweepHost>& SweepHost() {
    static kavro::foundation::CSeam<CSweepHost> seam(&JniDefaults);
    return seam;
}

}  // namespace kavro::recording
