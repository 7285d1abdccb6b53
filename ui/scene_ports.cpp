#include "host/jni_bridge.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"

namespace kavro::ui {

namespace {

CSceneHooks& Hooks() {
    static CSceneHooks hooks;  // UI thread
    return hooks;
}

CHostPort BridgePort() {
    CHostPort port;
    port.IsIdle = [] { return JniBridge::IsIdle(); };
    port.CheckPermission = [] { JniBridge::CheckPermission(); };
    port.ShowToastMsg = [](const std::string& text, int length) {
        JniBridge::ShowToastMsg(text, length);
    };
    return port;
}

CHostPort& Port() {
    static CHostPort port = BridgePort();  // UI thread
    return port;
}

}  // namespace

void SetSceneHooks(CSceneHooks hooks) {
    Hooks() = std::move(hooks);
}

const CSceneHooks& SceneHooks() {
    return Hooks();
}

const CHostPort& HostPort() {
    return Port();
}

void SetHostPort(const CHostPort& port) {
    CHostPort& current = Port();
    if (port.IsIdle) {
        current.IsIdle = port.IsIdle;
    }
    if (port.CheckPermission) {
        current.CheckPermission = port.CheckPermission;
    }
    if (port.ShowToastMsg) {
        current.ShowToastMsg = port.ShowToastMsg;
    }
}

void ResetHostPort() {
    Port() = BridgePort();
}

}  // namespace kavro::ui
