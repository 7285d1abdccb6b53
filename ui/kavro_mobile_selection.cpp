// The texts of the current customer that list workers and the UI thread share: the selected
// key, the preview title, the call history records with the last results, the call identifier;
// and the reset of the result models that a worker may run.
#include "foundation/my_time.h"
#include "ui/kavro_mobile.h"

std::string kavro_mobile::GetSelectKey() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_strSelectKey;
}

void kavro_mobile::SetSelectKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    m_strSelectKey = key;
}

std::string kavro_mobile::GetPreviewTitle() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_strPreviewTitle;
}

void kavro_mobile::SetPreviewTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    m_strPreviewTitle = title;
}

std::string kavro_mobile::GetLastCallResult() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_strLastCallResult;
}

std::string kavro_mobile::GetLastConsultResult() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_strLastConsultResult;
}

void kavro_mobile::SetLobbyResult(LobbyRecords records, const std::string& callResult,
                                  const std::string& consultResult) {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    m_vtLobbyResult = std::move(records);
    m_strLastCallResult = callResult;
    m_strLastConsultResult = consultResult;
}

LobbyRecords kavro_mobile::GetLobbyResult() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_vtLobbyResult;
}

void kavro_mobile::SetLastResults(const std::string& callResult, const std::string& consultResult) {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    m_strLastCallResult = callResult;
    m_strLastConsultResult = consultResult;
}

std::string kavro_mobile::GetPreviewKey() const {
    std::lock_guard<std::mutex> lock(m_ListMutex);
    return m_strPreviewKey;
}

void kavro_mobile::ResetResultModels() {
    SetResultValue(0, "1.통화성공");
    // The consult result that fits the call result (models only).
    SetConsultResultList(true);
    SetResultValue(2, CMyTime().GetDateFmtYMD("-"));
    SetResultValue(3, "00시");
    SetResultValue(4, "00분");
}
