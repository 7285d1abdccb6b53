// The procedure of one record file, as the steps of CSweepPass::ProcessRecordFile.
//
// Each step either hands the record file to the next one or settles it for this pass; the step
// that settles it also decides it for the lobby's counter, counts it in the pass's report and
// writes its log lines, so the log reads as the steps ran.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "foundation/app_log.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/path_names.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "recording/call_file_names.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/recording_file.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"
#include "recording/sweep_timings.h"
#include "recording/timed_removal.h"

namespace kavro::recording {

namespace {

using kavro::calls::RecordLine;
using kavro::foundation::FileNameOf;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Writes the metadata line; false when the file cannot be created or written whole.
bool WriteMetadataFile(const std::string& path, long long size) {
    // Created (or truncated) private to the owner, like every file of the data folder.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const int written =
        std::fprintf(f, "size(%lld) model(%s) OS(%s) version(%s) version code(%s)", size,
                     g_strDeviceName.Get().c_str(), g_strOSVersion.Get().c_str(),
                     g_strDeviceVersion.Get().c_str(), g_strAppVersionCode.Get().c_str());
    const bool closed = std::fclose(f) == 0;
    return written >= 0 && closed;
}

// YYYYMMDDHHMMSS of calendar seconds in local time.
std::string LocalDigits(time_t seconds) {
    struct tm t {};
    ::localtime_r(&seconds, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

}  // namespace

// One record file on its way through the steps: what they have found so far.
struct CSweepPass::CRecordWork {
    CRecordWork(const std::string& recordPath, const CRecordTimes& recordTimes)
        : path(recordPath), times(recordTimes) {}

    const std::string path;  // the record information file
    const CRecordTimes times;
    std::string lineText;  // its record line
    RecordLine line{std::string()};
    CRetryGate gate;
    time_t startSeconds = 0;  // the call's calendar seconds
    time_t endSeconds = 0;
    size_t match = CRecordingIndex::kNone;  // the paired recording in the pass's list
    int callLog = -1;                       // the host call log's answer
    COpenedRecording opened;                // the paired recording, opened for its upload
    std::string metadata;                   // the metadata file written for it
    std::string server;                     // where both uploads go: the line's server,
    std::string ftpDir;                     // the folder of the settings
};

// One of the two uploads of a call.
struct CSweepPass::CUpload {
    const char* kind;    // "m4a" or "m4atxt", as the log lines name it
    std::string local;   // the file sent
    std::string target;  // the folder and the record line with the kind's suffix, as logged
    long long size;      // logged after the time when >= 0
    const char* after;   // the checkpoint once it is on the server
    std::function<bool(int32_t& errorCode)> send;
};

void CSweepPass::ProcessRecordFile(const std::string& path, CRecordTimes times) {
    AddLog("(%s) start", path.c_str());
    CRecordWork work(path, times);
    using Step = EStep (CSweepPass::*)(CRecordWork&);
    static constexpr Step kSteps[] = {
        &CSweepPass::ReadLine,         &CSweepPass::RefuseUnsafeLine,
        &CSweepPass::PassRetryGate,    &CSweepPass::RemoveWithoutCallId,
        &CSweepPass::WaitAfterCallEnd, &CSweepPass::PairRecording,
        &CSweepPass::AskCallLog,       &CSweepPass::GiveUpWithoutRecording,
        &CSweepPass::PrepareUploads,   &CSweepPass::UploadRecording,
        &CSweepPass::UploadMetadata,
    };
    for (const Step step : kSteps) {
        if ((this->*step)(work) == EStep::kSettled) {
            return;
        }
    }
    RemoveSent(work);
}

CSweepPass::EStep CSweepPass::ReadLine(CRecordWork& work) {
    if (!kavro::calls::ReadRecordLine(work.path, &work.lineText)) {
        // Kept for the next pass, but it must not hold the lobby's counter (and with it exit and
        // logout) for as long as it stays unreadable.
        AddLog("(%s) can't read", work.path.c_str());
        HoldBack();
        return EStep::kSettled;
    }
    work.line = RecordLine(work.lineText);
    return EStep::kNext;
}

CSweepPass::EStep CSweepPass::RefuseUnsafeLine(CRecordWork& work) {
    // A line that cannot name files (a damaged or foreign file: the console writes 13 path-safe
    // items) would send the uploads and the error files elsewhere. It leaves the queue under a
    // name the sweep never takes, and stays on the phone.
    const std::string refusal = RefusedRecordLine(work.line);
    if (refusal.empty()) {
        return EStep::kNext;
    }
    const std::string aside = work.path + kRefusedSuffix;
    const int result = std::rename(work.path.c_str(), aside.c_str()) == 0 ? 0 : -1;
    AddLog("record line refused (%s): %s, set aside as (%s) result(%d)", work.path.c_str(),
           refusal.c_str(), aside.c_str(), result);
    ++m_Report.nRefused;
    Decide();
    return EStep::kSettled;
}

CSweepPass::EStep CSweepPass::PassRetryGate(CRecordWork& work) {
    work.gate = RetryGate(work.lineText);
    if (work.gate.eGate == ERetryGate::kUnreadable || work.gate.eGate == ERetryGate::kHoldBack) {
        HoldBack();
        return EStep::kSettled;
    }
    return EStep::kNext;
}

CSweepPass::EStep CSweepPass::RemoveWithoutCallId(CRecordWork& work) {
    AddLog("callid start");
    if (!work.line.Item(kavro::calls::kItemCallId).empty()) {
        return EStep::kNext;
    }
    Decide();
    const int result = RemoveTimed(work.path, nullptr);
    AddLog("callid is empty(%s) telnum(%s) type(%s) remove(%d)", work.path.c_str(),
           work.line.Item(kavro::calls::kItemCustomer).c_str(),
           work.line.Item(kavro::calls::kItemDirection).c_str(), result);
    ++m_Report.nRemoved;
    return EStep::kSettled;
}

CSweepPass::EStep CSweepPass::WaitAfterCallEnd(CRecordWork& work) {
    work.startSeconds = m_pSeconds->Of(work.times.start);
    work.endSeconds = m_pSeconds->Of(work.times.end);
    const int sinceEnd = static_cast<int>(m_nNowSeconds - work.endSeconds);
    if (sinceEnd > SweepTimings().nRecentCallSeconds.load()) {
        return EStep::kNext;
    }
    HoldBack();
    AddLog("Last call time is not over %s second(%d) IntervalSec(%d)",
           work.line.Item(kavro::calls::kItemCustomer).c_str(),
           SweepTimings().nRecentCallSeconds.load() + 1, sinceEnd);
    return EStep::kSettled;
}

CSweepPass::EStep CSweepPass::PairRecording(CRecordWork& work) {
    // The recording folder (often the largest on the phone) is listed once per pass, and only
    // when a record file needs pairing: records held back or too recent never cost a walk.
    if (!ListRecordings()) {
        HoldBack();
        return EStep::kSettled;
    }
    work.match = m_pIndex->FindFirst(RecordStamp(work.times.start), RecordStamp(work.times.end));
    if (work.match != CRecordingIndex::kNone) {
        AddLog("Found (%s) time(%lldms)", FileNameOf(m_vtRecordings[work.match]).c_str(),
               m_llLastTimedMs);
    }
    return EStep::kNext;
}

CSweepPass::EStep CSweepPass::AskCallLog(CRecordWork& work) {
    const std::string& customer = work.line.Item(kavro::calls::kItemCustomer);
    std::string dialled = customer;
    kavro::calls::MakeRealSendNumber(dialled);
    const int seconds = static_cast<int>(work.endSeconds - work.startSeconds);
    const auto host = SweepHost().Get();
    work.callLog =
        host->GetCallLog ? host->GetCallLog(dialled, LocalDigits(work.startSeconds), seconds) : -1;
    AddLog("GetCallLog(%s, %d, %s) %s", customer.c_str(), work.callLog,
           work.line.Item(kavro::calls::kItemDirection).c_str(), CallLogStatus(work.callLog));
    if (IsConnectedCall(work.callLog, seconds)) {
        return EStep::kNext;
    }
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        ++g_nTotal;
        ++g_nNoConnect;
    }
    Decide();
    const int removed = RemoveTimed(work.path, nullptr);
    AddLog("Call is not connected remove file(%s) result(%d)", work.path.c_str(), removed);
    // A call counted as connected before (a failed call-log look-up) has a count file that
    // nothing would read or remove once its record file is gone.
    if (removed == 0 && work.gate.eGate != ERetryGate::kNoCountFile) {
        RemoveLogged(work.gate.strCountPath);
    }
    if (work.match != CRecordingIndex::kNone) {
        m_pIndex->Drop(work.match);
    }
    ++m_Report.nNotConnected;
    return EStep::kSettled;
}

CSweepPass::EStep CSweepPass::GiveUpWithoutRecording(CRecordWork& work) {
    if (work.match != CRecordingIndex::kNone) {
        return EStep::kNext;
    }
    // A connected call without its recording: given up now, with the recordings of its day
    // listed for IT staff.
    const std::string day =
        std::to_string(RecordStamp(work.times.start) / 1000000 + 1000000).substr(1);
    std::string message = "Not found m4a file (" + work.lineText + ".m4a" + ")" + " duration(" +
                          std::to_string(work.callLog) + ") txt file(" + work.path + ") " +
                          "found call path list(\n";
    for (size_t i = 0; i < m_vtRecordings.size(); ++i) {
        if (!m_pIndex->Dropped(i) && m_vtRecordings[i].find(day) != std::string::npos) {
            message += m_vtRecordings[i] + "\n";
        }
    }
    message += ")";
    const auto host = SweepHost().Get();
    if (g_bAlarm.load() && host->RecordNotification) {
        host->RecordNotification(
            CMyFormat::FormatTelNum(work.line.Item(kavro::calls::kItemCustomer)));
    }
    ReportError(static_cast<int>(ERecordErrorType::kGiveUp), work.lineText, message, work.path, "");
    Decide();
    return EStep::kSettled;
}

CSweepPass::EStep CSweepPass::PrepareUploads(CRecordWork& work) {
    const std::string& recording = m_vtRecordings[work.match];
    work.server = work.line.Item(kavro::calls::kItemServer);
    work.ftpDir = g_strServerFTPDir.Get();
    // Opened once, refusing a link that leads out of the recording folder and anything but a
    // regular file; the size and the upload come from this one descriptor.
    std::string why;
    if (!OpenRecording(recording, g_strAutoRecordDir.Get(), &work.opened, &why)) {
        AddLog("m4a file(%s) refused: %s", recording.c_str(), why.c_str());
        return FailAttempt(work, "send failed refused: " + why + " (" + recording + " to " +
                                     work.ftpDir + work.lineText + ".m4a" + ")");
    }
    work.metadata = g_strM4aDir.Get() + "/" + FileNameOf(recording) + "txt";
    if (!WriteMetadataFile(work.metadata, work.opened.Size())) {
        AddLog("m4atxt file(%s) is null", work.metadata.c_str());
        return FailAttempt(work, "(" + work.metadata + ")" + " is null");
    }
    return EStep::kNext;
}

CSweepPass::EStep CSweepPass::UploadRecording(CRecordWork& work) {
    Checkpoint("before-m4a");
    const std::string& recording = m_vtRecordings[work.match];
    const std::string remote = work.ftpDir + RemoteBaseName(work.line) + ".m4a";
    const long long size = work.opened.Size();
    return UploadOne(work, {"m4a", recording, work.ftpDir + work.lineText + ".m4a", size,
                            "between-m4a-m4atxt", [&](int32_t& errorCode) {
                                return m_Client.SFTPUploadFile(work.server, work.opened.Fd(),
                                                               recording, remote, size, errorCode,
                                                               SFTPClient::EExisting::kKeepWhole);
                            }});
}

CSweepPass::EStep CSweepPass::UploadMetadata(CRecordWork& work) {
    const std::string remote = work.ftpDir + RemoteBaseName(work.line) + ".m4atxt";
    return UploadOne(work, {"m4atxt", work.metadata, work.ftpDir + work.lineText + ".m4atxt", -1,
                            "before-removal", [&](int32_t& errorCode) {
                                return m_Client.SFTPUploadData(work.server, work.metadata, remote,
                                                               0, errorCode,
                                                               SFTPClient::EExisting::kKeepWhole);
                            }});
}

CSweepPass::EStep CSweepPass::UploadOne(CRecordWork& work, const CUpload& upload) {
    int32_t errorCode = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool sent = upload.send(errorCode);
    m_llLastTimedMs = MsSince(start);
    const std::string size =
        upload.size >= 0 ? " size(" + std::to_string(upload.size) + ")" : std::string();
    AddLog("%sFtpWrite %s send %s IP(%s) (%s) to (%s) time(%lldms)%s",
           m_llLastTimedMs < 5001 ? "" : "warning ", upload.kind, sent ? "success" : "fail",
           work.server.c_str(), upload.local.c_str(), upload.target.c_str(), m_llLastTimedMs,
           size.c_str());
    if (!sent) {
        return FailAttempt(
            work, std::string("send failed ") +
                      (errorCode == SFTPClient::kSizeMismatch ? "different size " : "") + "(" +
                      upload.local + " to " + upload.target + ")");
    }
    Pause();
    Checkpoint(upload.after);
    return EStep::kNext;
}

CSweepPass::EStep CSweepPass::FailAttempt(CRecordWork& work, const std::string& message) {
    ReportError(static_cast<int>(ERecordErrorType::kRetry), work.lineText, message, work.path,
                work.gate.strCountText);
    Decide();
    return EStep::kSettled;
}

void CSweepPass::RemoveSent(CRecordWork& work) {
    // The record file goes after the metadata file: a crash in between uploads both again.
    RemoveLogged(work.metadata);
    RemoveLogged(work.path);
    const std::string countPath = CountFilePath(work.lineText);
    if (Exists(countPath)) {
        RemoveLogged(countPath);
    }
    Decide(true);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (work.line.IsOutbound()) {
            ++g_nOut;
        } else {
            ++g_nIn;
        }
        ++g_nTotal;
    }
    AddLog("Total(%d) In(%d) Out(%d) Noconnect(%d)", g_nTotal.load(), g_nIn.load(), g_nOut.load(),
           g_nNoConnect.load());
    m_pIndex->Drop(work.match);
    ++m_Report.nUploaded;
}

}  // namespace kavro::recording
