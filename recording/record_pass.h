// One pass of the recording sweep: list the record information files and the recordings, and
// take each record file through its procedure (pair, ask the call log, write the metadata file,
// upload both, remove what is no longer needed, or hand the failure to the error accounting).
//
// Crash safety: a record file is removed only after its recording and metadata are on the
// server, when its call was not connected or had no call ID, or when the error accounting gave
// up (which uploads the error log first). Everything else a pass writes (the metadata file, the
// error count file) is rewritten by the next attempt, so a process killed at any point of a pass
// and started again takes the call up where it stood.
//
// Runs on the sweep thread (or a test's); the lists are its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
};

class CSweepPass {
  public:
    explicit CSweepPass(SFTPClient& client) : m_Client(client) {}

    // Lists both folders and handles every record file. generation is the counters'
    // (record_counters.h) at the start of the pass.
    CSweepPassReport Run(uint64_t generation);

    // The record files of AUTO_RECORD_TXT_DIR that the sweep may take (complete record
    // information files only, never a file still being written), in listing order.
    static std::vector<std::string> ListRecordFiles(long long* ms);

  private:
    void ProcessRecordFile(const std::string& path);
    void ListRecordings();
    void Decide(bool uploaded = false);
    void Checkpoint(const char* point);
    bool Pause();

    SFTPClient& m_Client;
    uint64_t m_nGeneration = 0;
    std::vector<std::string> m_vtRecordings;    // the pass's recording list
    std::unique_ptr<CRecordingIndex> m_pIndex;  // over m_vtRecordings once listed in this pass
    long long m_llLastTimedMs = 0;              // the most recent timed step (listing or upload)
    CSweepPassReport m_Report;
};

// The suffix a refused record file gets: it leaves the queue but stays for IT staff to read.
inline constexpr char kRefusedSuffix[] = ".refused";

}  // namespace kavro::recording
