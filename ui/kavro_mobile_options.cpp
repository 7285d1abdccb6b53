// Option values shown at start-up, the free-space slider, the device information panel and the
// host's permission answer.
#include <cstdio>

#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

using namespace kavro::engine;

std::string kavro_mobile::PercentText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", value);
    return text;
}

void kavro_mobile::LoadOptionValues() {
    LoadStoredOptions(SettingsStore::Instance());
    m_pChkAlarm->SetSelected(g_bAlarm.load());
    m_pChkUseData->SetSelected(g_bUseData.load());
    m_pChkInbound->SetSelected(g_bInbound.load());
    m_pChkAlarmDisk->SetSelected(g_bAlarmDisk.load());
    m_pChkTwoNumber->SetSelected(g_bIsTwoNumber.load());
    m_pChkAutoCall->SetSelected(g_bIsAutoCall.load());
    const int32_t freeSpace = g_nFreeDiskSpace.load();
    m_pFreeDiskSlider->SetPercent(freeSpace);
    m_pFreeDiskText->SetText(PercentText(freeSpace));
}

void kavro_mobile::sliderEvent(Ref* sender, Slider::EventType type) {
    if (type != Slider::EventType::kPercentChanged) {
        return;
    }
    auto* slider = dynamic_cast<Slider*>(sender);
    if (slider == nullptr) {
        return;
    }
    // Shown as it moves; the limits and the saving apply when the slider is released.
    g_nFreeDiskSpace = slider->GetPercent();
    m_pFreeDiskText->SetText(PercentText(slider->GetPercent()));
}

// Needs the three texts of the panel to exist, in the order name, system version, telephone
// number.
void kavro_mobile::FillDeviceInformation() {
    m_vtDeviceInfoText[0]->SetText(g_strDeviceName.Get());
    m_vtDeviceInfoText[1]->SetText(g_strOSVersion.Get());
    m_vtDeviceInfoText[2]->SetText(CMyFormat::FormatTelNum(g_strPhoneNumber.Get()));
}

// Reads the widget, so it belongs on the UI thread. Other threads see only what the last call
// stored.
void kavro_mobile::RefreshLoginMirror() {
    m_bLoginPanelVisible = m_Login.pRoot->IsVisible();
}

bool kavro_mobile::IsLoginPanelVisible() const {
    // Widgets are read only on their own thread. Elsewhere the atomic mirror answers, which can
    // lag behind the screen until the next refresh.
    if (std::this_thread::get_id() == m_UiThreadId) {
        return m_Login.pRoot->IsVisible();
    }
    return m_bLoginPanelVisible.load();
}

// Type 0 is the successful start; the other known types each choose a message that ends the
// program, and an unknown type is only logged.
void kavro_mobile::ReturnNative(int type, const std::string& text) {
    AddLog("ReturnNative Type (%d) (%s)", type, text.c_str());
    std::string message;
    switch (type) {
        case 0: {
            // The panel is filled before the update check, which is skipped when no hook is set.
            FillDeviceInformation();
            kavro::ui::CallIfSet(kavro::ui::SceneHooks().Get()->CheckUpdate, *this, true);
            AddLog("App Start");
            return;
        }
        case 1:
            // The only message that includes the host's text: "X" gives "(X)" on its first line.
            message = "(" + text + ")\n권한으로 인해 앱을 종료합니다.";
            break;
        case 2:
            message = "전화번호를 읽을 권한이 없어\n 앱을 종료합니다.";
            break;
        case 3:
            message = "전화 권한이 없어\n앱을 종료합니다.";
            break;
        case 98:
            message = "프로그램에 필요한 경로를\n만들지 못했습니다.";
            break;
        case 99:
            message =
                "녹음 파일 경로를\n찾을 수 없습니다.\n지원이 되지 않는 단말기 이거나\n프로그램 "
                "시작 전에 통화를\n하여 수동녹음을 해 주세요.";
            break;
        default:
            return;
    }
    // The application cannot work without it: OK ends the program.
    ShowMessage(message, {OK_QUIT, CONFIRM_NONE}, false);
}
