// The operations of the call screen that the call workflows use: the result counts, what the
// registration checks (history rows, the first customer row, the side tab) and the caller's
// screen of an inbound call.
#include "engine/thread_check.h"
#include "foundation/my_format.h"
#include "foundation/status_signal.h"
#include "ui/kavro_mobile.h"

void kavro_mobile::ShowResultCounts(const std::vector<std::string>& items) {
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        for (size_t i = 0; i < items.size(); ++i) {
            const size_t row = i + 1;
            if (row >= m_vtCountValue.size()) {
                break;  // no row shows this item
            }
            if (GetOnlyNumber(items[i]).empty() || m_vtCountValue[row] == items[i]) {
                continue;  // an item without digits leaves its row as it is
            }
            m_vtCountValue[row] = items[i];
            changed = true;
        }
    }
    if (changed) {
        NotifyStatusChanged();  // the status refresh shows the rows
    }
}

bool kavro_mobile::HasCallHistoryRows() const {
    return m_pLobbyScroll != nullptr && m_pLobbyScroll->GetChildrenCount() > 0;
}

bool kavro_mobile::FirstCustomerResults(std::string* callResult, std::string* consultResult) const {
    if (m_vtListData.empty() || !m_vtListData.front()) {
        return false;
    }
    const ListData& first = *m_vtListData.front();
    *callResult = first.m_strField[10];
    *consultResult = first.m_strField[11];
    return true;
}

void kavro_mobile::CloseSideMenu() {
    KAVRO_CHECK_UI_THREAD();
    m_pImgSelected->SetVisible(false);
    m_Lobby.pPanel->SetVisible(true);
    EnableWindow(false);
    m_nListKind = kavro::ui::kNoList;
    m_pSideItem = nullptr;
}

void kavro_mobile::ShowInformationQueryFor(const std::string& number) {
    KAVRO_CHECK_UI_THREAD();
    SetCallInfoText(0, number);
    SetTextIfDiffers(m_vtCallInfoEdit[0], number);
    m_pInfoQueryEdit->SetText(number);
    OpenInformationQueryWindow(true);
}
