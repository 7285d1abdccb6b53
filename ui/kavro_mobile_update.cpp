// What the version check and the update download show: the touch block while the check runs,
// the message box's OK button and its download progress.
#include <cstdio>

#include "ui/kavro_mobile.h"

void kavro_mobile::BlockInput(bool bBlock) {
    SetTouchScreen(bBlock, nullptr);
}

void kavro_mobile::SetMessageOkButton(const std::string& label, bool bEnabled) {
    SetTextIfDiffers(m_pMsgConfirmText, label);
    m_pMsgConfirm->SetTouchEnabled(bEnabled);
}

void kavro_mobile::ShowDownloadProgress(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    m_pMsgProgress->SetPercent(static_cast<float>(percent));
    SetTextIfDiffers(m_pMsgProgressText, text);
}
