// The agent's file maintenance of the in-option popup: deleting the logs and the error logs, and
// copying the application logs to the phone's visible folder.
//
// The deletions hold g_Mutex, the lock of the recording sweep's screen counters, for the whole
// job. Each file that cannot be deleted or copied is skipped; the results count what was done.
// Threads: any thread (the console runs them on the UI thread).
#pragma once

#include <mutex>
#include <string>
#include <vector>

// The log files gathered by the last log listing (log copy, log upload); a path is added once.
// Guarded by g_LogListMutex.
extern std::vector<std::string> g_vtLogTxtFiles;
extern std::mutex g_LogListMutex;

struct LogFolders {
    std::string strRecordTxtDir;  // AUTO_RECORD_TXT_DIR: pending record information files
    std::string strLogDir;        // LOG_TXT_DIR: application logs
    std::string strM4aDir;        // M4A_TXT_DIR: metadata files and error logs (".err")
    std::string strErrTxtDir;     // ERR_TXT_DIR: error count files
};

// The folders as the host delivered them.
LogFolders CurrentLogFolders();

// True when a file found under folder is an error log: "err" in its path below the folder (the
// folder's own name does not count, so a folder called ".../error/" keeps working).
bool IsErrorLogPath(const std::string& folder, const std::string& path);

// Deletes every file under the record-text and log folders and every non-error file under the
// metadata folder; the error count folder is not touched. Returns the files deleted.
int DeleteAllLogs(const LogFolders& folders);

// Deletes every file under the error count folder and every error log under the metadata
// folder. Returns the files deleted.
int DeleteErrorLogs(const LogFolders& folders);

struct LogCopyResult {
    int nListed = 0;  // log files listed (0: the folder is empty or missing)
    int nCopied = 0;  // copies that reached the destination whole
};

// Lists logDir, adds what it found to g_vtLogTxtFiles (which is left filled) and copies each file
// found now to
// destDir + "/" + its name, overwriting. A copy is written under a temporary name, flushed and
// renamed, so the destination never holds half a log; the day's log is read under g_LogMutex so
// no line is copied half-written.
LogCopyResult CopyLogs(const std::string& logDir, const std::string& destDir);
