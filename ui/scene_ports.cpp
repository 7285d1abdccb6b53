#include "foundation/wake_list.h"
#include "host/jni_bridge.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"
#include "ui/session_flag.h"

namespace kavro::ui {

namespace {

// The lambdas capture nothing, so the returned port depends on no local state.
CHostPort BridgePort() {
    CHostPort port;
    port.IsIdle = [] { return JniBridge::IsIdle(); };
    port.CheckPermission = [] { JniBridge::CheckPermission(); };
    port.ShowToastMsg = [](const std::string& text, int length) {
        JniBridge::ShowToastMsg(text, length);
    };
    port.SendCall = [](const std::string& recordInfo, const std::string& dial) {
        JniBridge::SendCall(recordInfo, dial);
    };
    port.DropCall = [](const std::string& number) { JniBridge::DropCall(number); };
    port.SendInboundFile = [](const std::string& text) { JniBridge::SendInboundFile(text); };
    port.FindTelNum = [](const std::string& number) { JniBridge::FindTelNum(number); };
    port.SendSMS = [](int kind, const std::string& number, const std::string& text) {
        JniBridge::SendSMS(kind, number, text);
    };
    return port;
}

}  // namespace

CWatchedAtomic<bool>& SessionOpenFlag() {
    static CWatchedAtomic<bool> open{false, &kavro::foundation::NotifySessionChanged};
    return open;
}

CSharedText& SharedResultCount() {
    static CSharedText count;
    return count;
}

kavro::foundation::CSeam<CSceneHooks>& SceneHooks() {
    // Built on the first call, so callers don't depend on static initialisation order; all get
    // this same object.
    static kavro::foundation::CSeam<CSceneHooks> seam;
    return seam;
}

kavro::foundation::CSeam<CHostPort>& HostPort() {
    // Passes the function itself, not a finished port.
    static kavro::foundation::CSeam<CHostPort> seam(&BridgePort);
    return seam;
}

}  // namespace kavro::ui
