// The commands of the call screen, as the touch dispatcher runs them (UI thread): the call
// button, SMS, the register button, the two quick results and the two check boxes of the call
// screen. The calls and registrations themselves are workflows, reached through the scene hooks.
#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "ui/host_port.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"
#include "ui/tags.h"

using namespace kavro::engine;
namespace tags = kavro::ui::tag;
using kavro::ui::CallIfSet;
using kavro::ui::SceneHooks;

namespace {

constexpr const char* kBusyMessage = "통화중에는 전화를 걸 수 없습니다.";
constexpr const char* kNoTitleMessage = "제목을 선택한 후 사용하실 수 있습니다.";

}  // namespace

bool kavro_mobile::RunCallCommand(int tag, Widget* widget) {
    switch (tag) {
        case tags::kCall:
            PressCallButton();
            return true;
        case tags::kSendSms:
            SendSmsToCustomer();
            return true;
        case tags::kRegisterResult:
            m_bNextAfterResult = false;
            CallIfSet(SceneHooks().Get()->PreAddCallResult, *this);
            return true;
        case tags::kQuickNoAnswer:
        case tags::kQuickNext:
            QuickResult(tag == tags::kQuickNoAnswer);
            return true;
        case tags::kTwoNumber:
        case tags::kAutoCall:
            SaveCheckBox(widget, tag);
            return true;
        default:
            return false;
    }
}

void kavro_mobile::PressCallButton() {
    // The call controller decides between the hang-up and the dial (and ends an automatic run
    // with the hang-up): the call's flags are its own.
    const auto hooks = SceneHooks().Get();
    if (!hooks->CallAction) {
        AddLog("PreCallAction no outbound call in this build");
        return;
    }
    hooks->CallAction(*this);
}

void kavro_mobile::SendSmsToCustomer() {
    AddLog("SendSMS");
    // A number of its own: the recall search's number (m_strCallNumber) is not this one.
    const std::string number = kavro::calls::DialForm(
        GetOnlyNumber(GetCallInfoText(0)), g_bIsTwoNumber.load(), g_strSimOperator.Get());
    CallIfSet(kavro::ui::HostPort().Get()->SendSMS, 0, number, std::string());
}

void kavro_mobile::QuickResult(bool bNoAnswer) {
    const auto port = kavro::ui::HostPort().Get();
    if (!port->IsIdle || !port->IsIdle()) {
        AddLog("Not Idle");
        ShowMessage(kBusyMessage, {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    if (GetPreviewTitle().empty()) {
        ShowMessage(kNoTitleMessage, {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    m_bNextAfterResult = true;
    if (bNoAnswer) {
        SetResultField(0, "3.무응답");
        SetConsultResultList(true);
    }
    m_nSideIndex = 0;
    CallIfSet(SceneHooks().Get()->PreAddCallResult, *this);
}

void kavro_mobile::SaveCheckBox(Widget* widget, int tag) {
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (box == nullptr) {
        return;
    }
    // The touch reaches the dispatcher before the box turns: its new state is the other one.
    const bool selected = !box->IsSelected();
    if (tag == tags::kTwoNumber) {
        g_bIsTwoNumber = selected;
        SettingsStore::Instance().SetBoolForKey(S_TWO_NUMBER, selected);
        AddLog("Two number %d", selected ? 1 : 0);
    } else {
        g_bIsAutoCall = selected;
        SettingsStore::Instance().SetBoolForKey(S_AUTO_CALL, selected);
        AddLog("Auto call %d", selected ? 1 : 0);
    }
}
