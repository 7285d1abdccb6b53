#include "host/jni_bridge.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"

namespace kavro::ui {

namespace {

CHostPort BridgePort() {
    CHostPort port;
    port.IsIdle = [] { return JniBridge::IsIdle(); };
    port.CheckPermission = [] { JniBridge::CheckPermission(); };
    port.ShowToastMsg = [](const std::string& text, int length) {
        JniBridge::ShowToastMsg(text, length);
    };
    return port;
}

}  // namespace

kavro::foundation::CSeam<CSceneHooks>& SceneHooks() {
    static kavro::foundation::CSeam<CSceneHooks> seam;
    return seam;
}

kavro::foundation::CSeam<CHostPort>& HostPort() {
    static kavro::foundation::CSeam<CHostPort> seam(&BridgePort);
    return seam;
}

}  // namespace kavro::ui
