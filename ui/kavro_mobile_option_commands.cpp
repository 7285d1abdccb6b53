// The commands of the options popup, the erase-records popup and the in-option popup: the
// stored options, the server address, the free-space limit, erasing recordings by date and the
// log maintenance. Every option is saved in the settings store the moment it changes.
#include <cstdio>
#include <string>

#include "engine/settings_store.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/log_maintenance.h"
#include "foundation/my_format.h"
#include "foundation/remove_file_list.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/server_env.h"
#include "ui/host_port.h"
#include "ui/kavro_mobile.h"
#include "ui/tags.h"

using namespace kavro::engine;
namespace tags = kavro::ui::tag;

bool kavro_mobile::RunOptionCommand(int tag, Widget* widget) {
    switch (tag) {
        case tags::kCloseOptions:
            CloseOptionPopup();
            return true;
        case tags::kOpenEraseRecords:
            SetVisibleIfDiffers(m_EraseRecord.pRoot, true);
            return true;
        case tags::kAlarmCheck:
        case tags::kUseDataCheck:
        case tags::kInboundCheck:
        case tags::kAlarmDiskCheck:
            StoreOptionCheckBox(tag, dynamic_cast<CheckBox*>(widget));
            return true;
        case tags::kFreeSpaceSlider:
            ReleaseFreeSpaceSlider(dynamic_cast<Slider*>(widget));
            return true;
        case tags::kEraseRecords:
            EraseRecordsByDate();
            return true;
        case tags::kEraseRecordsClose:
            SetVisibleIfDiffers(m_EraseRecord.pRoot, false);
            return true;
        case tags::kDeleteAllLogs:
            DeleteAllLogsCommand();
            return true;
        case tags::kDeleteErrorLogs:
            DeleteErrorLogsCommand();
            return true;
        case tags::kCopyLogs:
            CopyLogsCommand();
            return true;
        case tags::kInOptionsClose:
            OpenInOptionPopup(false);
            return true;
        default:
            return false;
    }
}

void kavro_mobile::Toast(const std::string& text) {
    kavro::ui::HostPort().Get()->ShowToastMsg(text, 0);
}

void kavro_mobile::CloseOptionPopup() {
    SetVisibleIfDiffers(m_OptionPopup.pRoot, false);
    SetVisibleIfDiffers(m_pOptionButton, true);
    // The address is written only when the agent changed it, and used at once by the next
    // exchange.
    const std::string address = m_pServerIPEdit->GetText();
    if (address != g_strDBServerIP.Get()) {
        g_SrvEnv.SetAddress(address);
        g_strDBServerIP.Set(address);
        SettingsStore::Instance().SetStringForKey(S_DB_SERVER_IP, address);
        AddLog("Server address changed (%s)", address.c_str());
    }
}

void kavro_mobile::StoreOptionCheckBox(int tag, CheckBox* box) {
    if (box == nullptr) {
        return;
    }
    // The touch is reported before the box flips: its new state is the negation of the one it
    // shows now.
    const bool state = !box->IsSelected();
    struct COption {
        std::atomic<bool>* pValue;
        const char* key;
    };
    COption option{nullptr, nullptr};
    switch (tag) {
        case tags::kAlarmCheck:
            option = {&g_bAlarm, S_ALARM};
            break;
        case tags::kUseDataCheck:
            option = {&g_bUseData, S_USE_DATA};
            break;
        case tags::kInboundCheck:
            option = {&g_bInbound, S_INBOUND};
            break;
        case tags::kAlarmDiskCheck:
            option = {&g_bAlarmDisk, S_ALARM_DISK};
            break;
        default:
            return;
    }
    *option.pValue = state;
    SettingsStore::Instance().SetBoolForKey(option.key, state);
}

void kavro_mobile::ReleaseFreeSpaceSlider(Slider* slider) {
    if (slider == nullptr) {
        return;
    }
    int value = slider->GetPercent();
    if (value < kMinFreeSpace || value > kMaxFreeSpace) {
        value = value < kMinFreeSpace ? kMinFreeSpace : kMaxFreeSpace;
        Toast("최소 15% 최대 50% 까지 설정 됩니다.");
        slider->SetPercent(value);
    }
    // The slider and its label show what is kept.
    SetTextIfDiffers(m_pFreeDiskText, PercentText(value));
    g_nFreeDiskSpace = value;
    SettingsStore::Instance().SetIntegerForKey(S_FREESPACE, value);
}

void kavro_mobile::EraseRecordsByDate() {
    m_vtRemoveFile.clear();
    const std::string from = GetOnlyNumber(m_vtEraseDateEdit[0]->GetText());
    const std::string to = GetOnlyNumber(m_vtEraseDateEdit[1]->GetText());
    if (from.size() != 8 || to.size() != 8) {
        ShowMessage("날짜 입력이 잘못 되었습니다.", {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    const int count = GetRemoveFile(g_strAutoRecordDir.Get(), from, to, m_vtRemoveFile);
    if (count == 0) {
        ShowMessage("삭제할 파일이 없습니다.", {OK_CLOSE, CONFIRM_NONE}, false);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d건을 삭제하시겠습니까?", count);
    ShowMessage(text, {OK_CLOSE, CONFIRM_DELETE_RECORDS}, true);
}

void kavro_mobile::DeleteChosenRecordings() {
    const std::string dir = g_strAutoRecordDir.Get();
    int deleted = 0;
    for (const std::string& name : m_vtRemoveFile) {
        if (std::remove((dir + "/" + name).c_str()) == 0) {
            ++deleted;
        }
    }
    AddLog("Erase records (%d of %zu)", deleted, m_vtRemoveFile.size());
    m_vtRemoveFile.clear();
    // The toast counts what really went: a recording another app removed meanwhile, or one
    // the folder refuses to give up, is not reported as deleted.
    char text[64];
    std::snprintf(text, sizeof text, "%d개의 파일을 삭제했습니다.", deleted);
    Toast(text);
}

void kavro_mobile::DeleteAllLogsCommand() {
    Toast("모든 로그를 삭제합니다.");
    const int deleted = DeleteAllLogs(CurrentLogFolders());
    AddLog("Delete all logs (%d)", deleted);
    Toast("로그 삭제 완료");
}

void kavro_mobile::DeleteErrorLogsCommand() {
    Toast("모든 에러로그를 삭제합니다.");
    const int deleted = DeleteErrorLogs(CurrentLogFolders());
    AddLog("Delete error logs (%d)", deleted);
    Toast("에러로그 삭제 완료");
}

void kavro_mobile::CopyLogsCommand() {
    const LogCopyResult result = CopyLogs(g_strLogDir.Get(), g_strRootDir.Get());
    if (result.nListed == 0) {
        Toast("로그 파일이 없습니다.");
        return;
    }
    AddLog("Copy logs (%d of %d)", result.nCopied, result.nListed);
    Toast("로그 파일이 로컬에 복사되었습니다.");
}
