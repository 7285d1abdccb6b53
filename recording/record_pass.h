// One pass of the recording sweep: list the record information files and the recordings, and
// take each record file through its procedure (pair, ask the call log, write the metadata file,
// upload both, remove what is no longer needed, or hand the failure to the error accounting).
//
// Crash safety: a record file is removed only after its recording and metadata are on the
// server, when its call was not connected or had no call ID, or when the error accounting gave
// up (which uploads the error log first). Everything else a pass writes (the metadata file, the
// error count file) is rewritten by the next attempt, so a process killed at any point of a pass
// and started again takes the call up where it stood. A file that a killed pass had already sent
// whole is kept on the server by the retry, not truncated and sent again
// (SFTPClient::EExisting::kKeepWhole): a retry that failed after the truncation would destroy
// an upload that had succeeded.
//
// Runs on the sweep thread (or a test's); the lists are its own.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "recording/record_error.h"
#include "recording/record_match.h"

class SFTPClient;

namespace kavro::recording {

struct CSweepPassReport {
    size_t nRecordFiles = 0;  // record files listed
    size_t nRecordings = 0;   // recordings listed (0 when no record file needed pairing)
    size_t nUploaded = 0;
    size_t nNotConnected = 0;
    size_t nRemoved = 0;  // no call ID
    size_t nRefused = 0;  // set aside: the record line cannot name files
    // Kept for a later pass without an attempt (counted down all the same, so that they never
    // hold the lobby's counter): too recent, within their retry wait, unreadable, or waiting
    // for a recording folder that could not be listed whole.
    size_t nHeldBack = 0;
    int nUnsentReports = 0;  // error reports of give-ups still waiting for their upload
};

class CSweepPass {
  public:
    explicit CSweepPass(SFTPClient& client) : m_Client(client) {}

    // Lists both folders and handles every record file. generation is the counters'
    // (record_counters.h) at the start of the pass. The clock is read once, after the listing:
    // every rule of the pass (the 19 seconds after a call's end, the retry waits) measures from
    // that moment, so a long pass holds a record back rather than taking it early.
    CSweepPassReport Run(uint64_t generation);
    // The same at the moment now (tests: the rules at exact seconds).
    CSweepPassReport Run(uint64_t generation, const CMyTime& now);

    // The record files of AUTO_RECORD_TXT_DIR that the sweep may take (complete record
    // information files only, never a file still being written), in listing order.
    static std::vector<std::string> ListRecordFiles(long long* ms);

  private:
    struct CRecordWork;  // one record file on its way through the steps (record_steps.cpp)
    struct CUpload;      // one of its two uploads
    // What a step leaves: the record file for the next step, or settled for this pass (decided
    // for the lobby's counter, counted and logged by the step that settled it).
    enum class EStep { kNext, kSettled };

    CSweepPassReport RunAt(uint64_t generation, const CMyTime* now);
    // The steps of one record file, in their order.
    void ProcessRecordFile(const std::string& path, CRecordTimes times);
    EStep ReadLine(CRecordWork& work);
    EStep RefuseUnsafeLine(CRecordWork& work);
    EStep PassRetryGate(CRecordWork& work);
    EStep RemoveWithoutCallId(CRecordWork& work);
    EStep WaitAfterCallEnd(CRecordWork& work);
    EStep PairRecording(CRecordWork& work);
    EStep AskCallLog(CRecordWork& work);  // settles a call that was not connected
    EStep GiveUpWithoutRecording(CRecordWork& work);
    EStep PrepareUploads(CRecordWork& work);  // opens the recording, writes the metadata file
    EStep UploadRecording(CRecordWork& work);
    EStep UploadMetadata(CRecordWork& work);
    EStep UploadOne(CRecordWork& work, const CUpload& upload);
    // A failed attempt: handed to the error accounting, retried by a later pass.
    EStep FailAttempt(CRecordWork& work, const std::string& message);
    void RemoveSent(CRecordWork& work);  // both uploads are on the server
    // Lists the recordings once per pass; false when the folder could not be listed whole
    // (then nothing that depends on it is decided in this pass).
    bool ListRecordings();
    void Decide(bool uploaded = false);
    void HoldBack();
    // ReportRecordError, after which the count folder is read again.
    void ReportError(int errType, const std::string& recordLine, const std::string& message,
                     const std::string& recordPath, const std::string& countText);
    // The retry gate, skipping the open of a count file the folder does not hold.
    CRetryGate RetryGate(const std::string& recordLine);
    void Checkpoint(const char* point);
    bool Pause();

    SFTPClient& m_Client;
    uint64_t m_nGeneration = 0;
    CMyTime m_Now;                              // the pass's moment
    time_t m_nNowSeconds = 0;                   // its calendar seconds
    std::unique_ptr<CLocalSeconds> m_pSeconds;  // calendar seconds of the calls' times
    bool m_bRecordingsListed = false;
    bool m_bRecordingsWhole = false;
    bool m_bCountFilesRead = false;    // the count folder was read in this pass (since a report)
    bool m_bCountFilesListed = false;  // and m_CountFiles holds its names
    std::unordered_set<std::string> m_CountFiles;
    std::vector<std::string> m_vtRecordings;    // the pass's recording list
    std::unique_ptr<CRecordingIndex> m_pIndex;  // over m_vtRecordings once listed in this pass
    int64_t m_nFirstStamp = 0;                  // the span of the pass's calls: the index's range
    int64_t m_nLastStamp = 0;
    long long m_llLastTimedMs = 0;  // the most recent timed step (listing or upload)
    CSweepPassReport m_Report;
};

// The suffix a refused record file gets: it leaves the queue but stays for IT staff to read.
inline constexpr char kRefusedSuffix[] = ".refused";

}  // namespace kavro::recording
