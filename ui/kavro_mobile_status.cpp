// The periodic status refresh, the guarded text models and the edit-box callbacks that feed
// typed text back into the models and settings.
#include <cctype>
#include <climits>
#include <mutex>

#include "engine/settings_store.h"
#include "engine/thread_check.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "foundation/status_signal.h"
#include "ui/kavro_mobile.h"

using namespace kavro::engine;

namespace {

const std::string& At(const std::vector<std::string>& texts, size_t i) {
    static const std::string empty;
    return i < texts.size() ? texts[i] : empty;
}

// The integer at the start of text: leading blanks and one sign allowed, 0 when there is no
// digit; clamped to the 32-bit range instead of overflowing.
int32_t LeadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(INT32_MAX) + 1) {
            value = static_cast<int64_t>(INT32_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

// ---- text models ---------------------------------------------------------------------------

std::string kavro_mobile::GetCallInfoText(size_t i) const {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    return At(m_vtCallInfoText, i);
}

void kavro_mobile::SetCallInfoText(size_t i, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        if (i >= m_vtCallInfoText.size() || m_vtCallInfoText[i] == text) {
            return;
        }
        m_vtCallInfoText[i] = text;
    }
    NotifyStatusChanged();
}

std::string kavro_mobile::GetResultValue(size_t i) const {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    return At(m_vtResultValue, i);
}

void kavro_mobile::SetResultValue(size_t i, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        if (i >= m_vtResultValue.size() || m_vtResultValue[i] == text) {
            return;
        }
        m_vtResultValue[i] = text;
    }
    NotifyStatusChanged();
}

std::string kavro_mobile::GetCountValue(size_t i) const {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    return At(m_vtCountValue, i);
}

void kavro_mobile::SetCountValue(size_t i, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        if (i >= m_vtCountValue.size() || m_vtCountValue[i] == text) {
            return;
        }
        m_vtCountValue[i] = text;
        if (i == 0) {
            kavro::ui::SharedResultCount().Set(text);
        }
    }
    NotifyStatusChanged();
}

size_t kavro_mobile::CountRows() const {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    return m_vtCountValue.size();
}

void kavro_mobile::SetConsultResults(std::vector<std::string> results) {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    m_vtConsultResult = std::move(results);
}

std::vector<std::string> kavro_mobile::GetConsultResults() const {
    std::lock_guard<std::mutex> lock(m_ModelMutex);
    return m_vtConsultResult;
}

// ---- refresh -------------------------------------------------------------------------------

// The refresh runs when what it shows has changed: every model setter, every write of a model
// in the scene and every status global tells StatusSignal(), so the widgets follow in the next
// frame and a lobby at rest costs no wake-up at all. It also runs once at the start.
void kavro_mobile::StartUITimer() {
    KAVRO_CHECK_UI_THREAD();
    ScheduleOnChange([this](float delta) { UpdateUITimer(delta); }, kRefreshKey, StatusSignal());
}

void kavro_mobile::StopUITimer() {
    KAVRO_CHECK_UI_THREAD();
    Unschedule(kRefreshKey);
    Unschedule(kRefreshRetryKey);
}

void kavro_mobile::UpdateUITimer(float /*delta*/) {
    KAVRO_CHECK_UI_THREAD();
    RefreshLoginMirror();
    // Copies taken under the models' lock; the widgets are written after it is released.
    std::vector<std::string> counts;
    std::vector<std::string> results;
    std::vector<std::string> customer;
    {
        std::lock_guard<std::mutex> lock(m_ModelMutex);
        counts = m_vtCountValue;
        results = m_vtResultValue;
        customer = m_vtCallInfoText;
    }
    for (size_t i = 0; i < m_vtCountText.size() && i < counts.size(); ++i) {
        SetTextIfDiffers(m_vtCountText[i], counts[i]);
    }
    for (size_t i = 0; i < m_vtResultField.size() && i < results.size(); ++i) {
        SetTextIfDiffers(m_vtResultField[i], results[i]);
    }
    for (size_t i = 0; i < m_vtCallInfoEdit.size() && i < customer.size(); ++i) {
        SetTextIfDiffers(m_vtCallInfoEdit[i], customer[i]);
    }

    // The sweep changes the two counters under g_Mutex (and the change wakes this refresh
    // while the sweep still holds it). The UI thread never waits for it: when the sweep holds
    // the lock the counter is shown by a refresh a tick later, while the refresh is on.
    int32_t remain = 0;
    bool haveCounts = false;
    {
        std::unique_lock<std::mutex> lock(g_Mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            remain = g_nRecordRemainCount.load();
            const int32_t sent = g_nRecordSendCount.load();
            haveCounts = true;
            lock.unlock();
            SetTextIfDiffers(m_pTxtRecord, CMyFormat::FormatComma(remain) + "/" +
                                               CMyFormat::FormatComma(sent) + "건");
        } else if (IsScheduled(kRefreshKey)) {
            Schedule([this](float delta) { UpdateUITimer(delta); }, kRefreshRetryKey, 0.0f, 0,
                     kRefreshRetrySeconds);
        }
    }

    const std::string icon = g_strStateIcon.Get();
    // No icon is set before the first login: the layout's picture stays.
    if (!icon.empty() && m_pImgState->GetTexturePath() != icon) {
        m_pImgState->LoadTexture(icon);
    }
    if (haveCounts && remain < 1) {
        if (m_pImgRecord->GetNumberOfRunningActions() > 0) {
            m_pImgRecord->StopAllActions();
        }
        SetVisibleIfDiffers(m_pImgRecord, false);
    }
    SetTextIfDiffers(m_pTxtState, g_strNowState.Get());
    SetVisibleIfDiffers(m_pResultImage, g_bResImage.load());
    SetTextIfDiffers(m_pCallButtonText, g_bIsCalling.load() ? "끊기" : "전화\n걸기");
}

// ---- edit boxes ----------------------------------------------------------------------------

void kavro_mobile::editBoxEditingDidBegin(EditBox* /*editBox*/) {}

void kavro_mobile::editBoxEditingDidEndWithAction(EditBox* /*editBox*/,
                                                  EditBox::EndAction /*action*/) {}

void kavro_mobile::editBoxReturn(EditBox* /*editBox*/) {}

void kavro_mobile::editBoxTextChanged(EditBox* editBox, const std::string& text) {
    const int tag = editBox->GetTag();
    if (tag >= 1050 && tag <= 1055) {
        // The model follows the typing at once, so the refresh never writes over it.
        SetCallInfoText(static_cast<size_t>(tag - 1050), text);
    } else if (tag == 12050) {
        const int32_t seconds = LeadingInteger(text);
        if (seconds > 55) {
            editBox->SetText("55");
            return;
        }
        g_nNoAnswerTimeLimit = seconds;
        SettingsStore::Instance().SetIntegerForKey(S_TWO_WAIT_TIME, seconds);
    } else if (tag == 12051) {
        SettingsStore::Instance().SetIntegerForKey(S_TWO_IGNORE_COUNT, LeadingInteger(text));
    }
}
