#include "tests/recording/sweep_test_env.h"

#include <sys/stat.h>

#include "foundation/host_config.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"

namespace kavro::sshtest {

using kavro::recording::CSweepHost;
using kavro::recording::SweepHost;

CTestPhone::CTestPhone() {
    CSweepHost host;
    host.IsWifi = [this] {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_bWifi;
    };
    host.GetCallLog = [this](const std::string& number, const std::string&, int) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nQueries;
        const auto it = m_CallLog.find(number);
        return it == m_CallLog.end() ? 30 : it->second;
    };
    host.RecordNotification = [this](const std::string&) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nNotifications;
    };
    host.ShowToastMsg = [this](const std::string&, int) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nToasts;
    };
    host.CheckDiskSpace = [](int) { return -1; };
    host.Checkpoint = [this](const char* point) {
        std::function<void(const char*)> hook;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            hook = m_Checkpoint;
        }
        if (hook) {
            hook(point);
        }
    };
    m_pGuard = new kavro::foundation::CSeamGuard<CSweepHost>(SweepHost(), host);
}

void CTestPhone::OnCheckpoint(std::function<void(const char* point)> hook) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Checkpoint = std::move(hook);
}

// The guard goes in the destructor body, while the mutex and the map that the callbacks use still
// exist.
CTestPhone::~CTestPhone() {
    delete m_pGuard;
}

void CTestPhone::SetWifi(bool on) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bWifi = on;
}

void CTestPhone::SetCallLog(const std::string& number, int seconds) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_CallLog[number] = seconds;
}

int CTestPhone::Notifications() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nNotifications;
}

int CTestPhone::Toasts() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nToasts;
}

int CTestPhone::CallLogQueries() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nQueries;
}

CSweepFolders::CSweepFolders() {
    m_txt = m_root.Path() + "/txt";
    m_rec = m_root.Path() + "/rec";
    m_m4a = m_root.Path() + "/m4a";
    m_err = m_root.Path() + "/err";
    for (const std::string& d : {m_txt, m_rec, m_m4a, m_err}) {
        ::mkdir(d.c_str(), 0755);
    }
    g_strAutoRecordTxtDir.Set(m_txt);
    g_strAutoRecordDir.Set(m_rec);
    g_strM4aDir.Set(m_m4a);
    g_strErrTxtDir.Set(m_err);
    g_strServerFTPDir.Set("/");
    g_strDeviceName.Set("desk-phone");
    g_strOSVersion.Set("14");
    g_strDeviceVersion.Set("3.1.0");
    g_strAppVersionCode.Set("31");
    g_strAgentNm.Set("agent");
}

// The names are emptied before m_root is destroyed, so they do not outlive the folders they point
// to.
CSweepFolders::~CSweepFolders() {
    for (CSharedText* dir :
         {&g_strAutoRecordTxtDir, &g_strAutoRecordDir, &g_strM4aDir, &g_strErrTxtDir}) {
        dir->Set("");
    }
}

std::string RecordText(CMyTime start, const std::string& direction, const std::string& callId,
                       const std::string& customer, const std::string& agent) {
    return "127.0.0.1__user01__svc01__" + agent + "__" + direction + "__" + callId +
           "__01099990000__" + customer + "__" + start.GetDateSeqYMD() + "__" +
           start.GetTimeSeqHMS() + "__0__0__0";
}

std::string CSweepFolders::WriteRecord(int startAgo, int seconds, const std::string& direction,
                                       const std::string& callId, const std::string& customer,
                                       std::string* line) {
    CMyTime start;
    start.AddSecond(-startAgo);
    CMyTime end = start;
    end.AddSecond(seconds);
    return WriteRecordText(start, end, RecordText(start, direction, callId, customer), line);
}

std::string CSweepFolders::WriteRecordText(CMyTime start, CMyTime end, const std::string& text,
                                           std::string* line) {
    const auto outcome = kavro::calls::WriteRecordInfoFile(m_txt, start, end, text);
    if (line != nullptr) {
        *line = outcome.content;
    }
    return outcome.path;
}

std::string CSweepFolders::RecordingPathAt(CMyTime t, const std::string& prefix) const {
    const std::string ymd = t.GetDateSeqYMD();
    return m_rec + "/" + prefix + ymd.substr(2) + "_" + t.GetTimeSeqHMS() + ".m4a";
}

std::string CSweepFolders::RecordingPath(int startAgo, int offset,
                                         const std::string& prefix) const {
    CMyTime t;
    t.AddSecond(offset - startAgo);
    return RecordingPathAt(t, prefix);
}

std::string CSweepFolders::WriteRecording(int startAgo, int offset, const std::string& body,
                                          const std::string& prefix) {
    const std::string path = RecordingPath(startAgo, offset, prefix);
    WriteFile(path, body);
    return path;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace kavro::sshtest
