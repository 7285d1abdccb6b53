// The folders of one sweep test (record texts, recordings, metadata, error counts) wired into the
// host configuration, a phone whose Wi-Fi and call log the test sets, and record files written as
// the call end writes them.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "foundation/my_time.h"
#include "recording/sweep_host.h"
#include "tests/foundation/no_read_override.h"
#include "tests/recording/recording_test_env.h"

namespace kavro::sshtest {

using kavro::test::CNoReadOverride;

// The phone the sweep asks (installed into SweepHost for the life of the object).
class CTestPhone {
  public:
    CTestPhone();
    ~CTestPhone();
    void SetWifi(bool on);
    // The call-log answer for a dialled number (default: 30 seconds).
    void SetCallLog(const std::string& number, int seconds);
    // Called at each of the pass's checkpoints ("before-m4a", "between-m4a-m4atxt", ...).
    void OnCheckpoint(std::function<void(const char* point)> hook);
    int Notifications() const;
    int Toasts() const;
    int CallLogQueries() const;

  private:
    mutable std::mutex m_Mutex;
    bool m_bWifi = true;
    std::map<std::string, int> m_CallLog;
    int m_nNotifications = 0;
    int m_nToasts = 0;
    int m_nQueries = 0;
    std::function<void(const char*)> m_Checkpoint;  // guarded by m_Mutex
    kavro::foundation::CSeamGuard<kavro::recording::CSweepHost>* m_pGuard = nullptr;
};

class CSweepFolders {
  public:
    CSweepFolders();
    ~CSweepFolders();
    const std::string& TxtDir() const { return m_txt; }
    const std::string& RecDir() const { return m_rec; }
    const std::string& M4aDir() const { return m_m4a; }
    const std::string& ErrDir() const { return m_err; }

    // A record information file of a call that started startAgo seconds ago and lasted seconds;
    // returns its path. direction "OUT" or "IN", callId may be empty.
    std::string WriteRecord(int startAgo, int seconds, const std::string& direction,
                            const std::string& callId, const std::string& customer,
                            std::string* line = nullptr);
    // The record information file of a call from start to end with the given record text;
    // returns its path (*line: the line as stored).
    std::string WriteRecordText(CMyTime start, CMyTime end, const std::string& text,
                                std::string* line = nullptr);
    // A recording stamped offset seconds after the start of a call that started startAgo
    // seconds ago; returns its path.
    std::string WriteRecording(int startAgo, int offset, const std::string& body = "audio-bytes",
                               const std::string& prefix = "Call_");
    // The path such a recording has, without writing it.
    std::string RecordingPath(int startAgo, int offset, const std::string& prefix = "Call_") const;
    // A recording stamped at t.
    std::string RecordingPathAt(CMyTime t, const std::string& prefix = "Call_") const;

  private:
    CTempFolder m_root{"kavro-sweep"};
    std::string m_txt, m_rec, m_m4a, m_err;
};

bool FileExists(const std::string& path);

// The record text the sweep tests use (13 items; customer is item 7).
std::string RecordText(CMyTime start, const std::string& direction, const std::string& callId,
                       const std::string& customer, const std::string& agent = "agent");

}  // namespace kavro::sshtest
