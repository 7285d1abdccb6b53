/*
 * Reports from files alone why pending recordings have not been uploaded. RunRecordingsCommand
 * turns the arguments into a set of folders, and RunRecordings lists those folders and builds one
 * index over the recordings. ReportRecord then joins each record file with its recording, its
 * call-log verdict and its error count, and works out the next attempt. The recordings list and
 * the index belong together, because a match is a position in that list. The files are opened for
 * reading and none is written.
 */
#include "tools/kavroctl/recordings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>

#include "foundation/file_listing.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "recording/error_count_file.h"
#include "recording/record_match.h"
#include "recording/record_pass.h"

namespace {

using kavro::calls::RecordLine;
using kavro::recording::CRecordTimes;

constexpr const char* kUsage =
    "usage: kavroctl recordings [--txt DIR] [--rec DIR] [--err DIR] [--log DIR] [DATA_FOLDER]\n"
    "  Lists every pending record information file with its call, the recording it pairs\n"
    "  with (or the candidates of that day and why none pairs), the call-log verdict of the\n"
    "  latest pass, its error count and its next attempt, then how many recordings are on the\n"
    "  phone and how many of them a pending record pairs with (an uploaded recording stays on\n"
    "  the phone). DATA_FOLDER is a kavro-desk data folder (RecordTxt, Recordings/Call, ErrTxt,\n"
    "  Log); the options name folders one by one.\n";

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Shown(CMyTime t) {
    return std::string(t.GetDateFmtYMD("-")) + " " + t.GetTimeFmtHMS();
}

// stat follows links, so a link to a folder counts as one; a path that cannot be examined does
// not.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The latest "GetCallLog(...)" line that followed "(path) start" in the logs; empty if none.
std::string CallLogVerdict(const std::vector<std::string>& logs, const std::string& path) {
    // Both brackets are part of the mark, so a path that is merely the beginning or end of another
    // does not match.
    const std::string startMark = "(" + path + ") start";
    std::string verdict;
    // The logs must come oldest first: each later verdict replaces the one before, and the last
    // one stands. A later start without a GetCallLog line leaves the earlier verdict in place.
    for (const std::string& log : logs) {
        std::ifstream in(log);
        std::string line;
        // The state starts over with each log, so a verdict counts when its start line is in the
        // same log.
        bool inRecord = false;
        while (std::getline(in, line)) {
            if (line.find(startMark) != std::string::npos) {
                inRecord = true;
            } else if (line.find(") start") != std::string::npos) {
                // Another record's start ends this one's section, so its verdict is not taken for
                // ours.
                inRecord = false;
            } else if (inRecord) {
                const size_t at = line.find("GetCallLog(");
                if (at != std::string::npos) {
                    verdict = line.substr(at);
                    // Only the first GetCallLog line after a start is taken; later ones wait for
                    // the next start of this path.
                    inRecord = false;
                }
            }
        }
    }
    return verdict;
}

// Reports one record information file; true when it pairs with a recording of the folder.
bool ReportRecord(const RecordingsRequest& request, const std::string& path,
                  const std::vector<std::string>& recordings,
                  const kavro::recording::CRecordingIndex& index,
                  const std::vector<std::string>& logs, CMyTime now, std::ostream& out) {
    out << "record\t" << path << "\n";
    std::string text;
    if (!kavro::calls::ReadRecordLine(path, &text)) {
        out << "  state\tunreadable: the sweep retries it every pass\n";
        return false;
    }
    const RecordLine line(text);
    CRecordTimes times;
    kavro::recording::RecordFileTimes(path, now, &times);
    // a.GetIntervalSecond(b) counts from a to b and is positive when b is the later one. The
    // comparisons further down depend on that direction.
    const int seconds = times.start.GetIntervalSecond(times.end);
    out << "  call\t" << (line.IsOutbound() ? "outbound" : "inbound") << " id("
        << line.Item(kavro::calls::kItemCallId) << ") customer("
        << line.Item(kavro::calls::kItemCustomer) << ") " << Shown(times.start) << " to "
        << Shown(times.end) << " (" << seconds << " s) server("
        << line.Item(kavro::calls::kItemServer) << ")\n";
    // A refused record, or one without a call ID below, is not going to be uploaded. The report on
    // it ends here, without pairing or a next attempt, and it does not count as paired.
    const std::string refusal = kavro::recording::RefusedRecordLine(line);
    if (!refusal.empty()) {
        out << "  state\trefused at the next pass: " << refusal << "\n";
        return false;
    }
    if (line.Item(kavro::calls::kItemCallId).empty()) {
        out << "  state\tno call ID: removed at the next pass without an upload\n";
        return false;
    }

    const int64_t low = kavro::recording::RecordStamp(times.start);
    const int64_t high = kavro::recording::RecordStamp(times.end);
    // The stamps of the call's start and end bound the search. The result is a position in
    // recordings, or kNone.
    const size_t match = index.FindFirst(low, high);
    if (match != kavro::recording::CRecordingIndex::kNone) {
        out << "  recording\t" << recordings[match] << "\n";
    } else {
        out << "  recording\tnone stamped " << low << " to " << high << "; candidates of that day:";
        // Dividing drops the six digits of the time, and the added 1000000 keeps a leading zero. A
        // low of 50307101500 gives 50307, then 1050307, and without its first digit "050307".
        const std::string day = std::to_string(low / 1000000 + 1000000).substr(1);
        bool any = false;
        for (const std::string& r : recordings) {
            // The day may stand anywhere in the name, so this is a wide net: it also lists
            // recordings whose stamp is missing or lies outside the call, which is what the reader
            // wants to see.
            if (NameOf(r).find(day) == std::string::npos) {
                continue;
            }
            int64_t stamp = 0;
            out << "\n    " << r << "\t"
                << (kavro::recording::RecordingStamp(r, &stamp) ? std::to_string(stamp)
                                                                : std::string("no stamp"));
            any = true;
        }
        out << (any ? "\n" : " none\n");
    }

    const std::string verdict = CallLogVerdict(logs, path);
    out << "  call log\t" << (verdict.empty() ? "not asked yet" : verdict) << "\n";

    // The error count file is named after the text of the record line, not after the record file.
    const std::string countPath = request.strErrDir + "/" + text;
    std::ifstream count(countPath);
    std::string countLine;
    CMyTime next = now;
    bool waits = false;
    // A missing count file and an empty one both read as no errors.
    if (count && std::getline(count, countLine)) {
        const CErrorCountLine parsed = ParseErrorCountLine(countLine);
        out << "  errors\t" << (parsed.bHasSlash ? parsed.strCountText : std::string("?"))
            << " failed attempt(s) counted (" << countLine << ")\n";
        // A wait is worked out only from a line that has its slash and a date of eight characters.
        // A time shorter than four characters is taken as midnight.
        if (parsed.bHasSlash && parsed.strDate.size() == 8) {
            CMyTime failure = now;
            failure.SetDateSeqYMD(parsed.strDate);
            failure.SetTimeSeqHMS(parsed.strTime.size() >= 4 ? parsed.strTime : "000000");
            // As the retry gate: a failure dated after now carries no usable wait.
            const bool future = failure.GetIntervalSecond(now) < 0;
            // From here on, failure holds the end of the wait, so the test for a future date has
            // to come first. A failure at 10:00 with a wait of 10 minutes gives 10:10: at 10:04
            // that is the next attempt, at 10:12 the wait is over.
            failure.AddSecond(RetryWaitMinutes(parsed) * 60);
            if (!future && now.GetIntervalSecond(failure) > 0) {
                next = failure;
                waits = true;
            }
        }
    } else {
        out << "  errors\tnone\n";
    }
    // A record is also held back until 20 seconds after the end of its call. For a call that ended
    // at 10:00:00, a report at 10:00:05 shows 10:00:20.
    CMyTime ripe = times.end;
    ripe.AddSecond(20);
    // The later of the two waits wins: this one replaces the retry time only when it ends after
    // it.
    if (now.GetIntervalSecond(ripe) > 0 && (!waits || ripe.GetIntervalSecond(next) < 0)) {
        next = ripe;
        waits = true;
    }
    out << "  next attempt\t" << (waits ? Shown(next) : std::string("at the next pass")) << "\n";
    return match != kavro::recording::CRecordingIndex::kNone;
}

}  // namespace

RecordingsRequest DataFolderLayout(const std::string& dataFolder) {
    RecordingsRequest request;
    request.strTxtDir = dataFolder + "/RecordTxt";
    request.strRecDir = dataFolder + "/Recordings/Call";
    request.strErrDir = dataFolder + "/ErrTxt";
    request.strLogDir = dataFolder + "/Log";
    return request;
}

// Only an unreadable record folder stops the report. Without the recording folder there is a
// warning and nothing pairs; without the log folder the verdicts read "not asked yet".
int RunRecordings(const RecordingsRequest& request, CMyTime now, std::ostream& out,
                  std::ostream& err) {
    if (!IsDirectory(request.strTxtDir)) {
        err << "kavroctl: cannot read the record folder " << request.strTxtDir << "\n";
        return 2;
    }
    std::vector<std::string> listed;
    GetFindFile(request.strTxtDir, listed);
    std::vector<std::string> records, refused;
    for (const std::string& path : listed) {
        const std::string name = NameOf(path);
        if (kavro::calls::IsRecordInfoFileName(name)) {
            records.push_back(path);
        } else if (name.size() > sizeof kavro::recording::kRefusedSuffix &&
                   name.compare(name.size() - (sizeof kavro::recording::kRefusedSuffix - 1),
                                std::string::npos, kavro::recording::kRefusedSuffix) == 0) {
            refused.push_back(path);
        }
    }
    std::vector<std::string> recordings;
    if (IsDirectory(request.strRecDir)) {
        GetFindFile(request.strRecDir, recordings);
    } else {
        err << "kavroctl: cannot read the recording folder " << request.strRecDir << "\n";
    }
    std::vector<std::string> logs;
    if (!request.strLogDir.empty() && IsDirectory(request.strLogDir)) {
        GetFindFile(request.strLogDir, logs);
        std::sort(logs.begin(), logs.end());  // dated names: oldest first
    }
    // recordings must not be reordered or changed after this, or the positions that the index
    // returns would name other files.
    const kavro::recording::CRecordingIndex index(recordings);
    out << "pending\t" << records.size() << " record file(s)\n";
    // This counts record files, not distinct recordings. Two records may pair with the same
    // recording, so the subtraction below is capped to keep the unsigned result from wrapping
    // round.
    size_t paired = 0;
    for (const std::string& path : records) {
        paired += ReportRecord(request, path, recordings, index, logs, now, out) ? 1 : 0;
    }
    // An uploaded recording stays in the recording folder: only its record file goes. So the
    // recordings that no pending record pairs with are not waiting for anything.
    out << "on the phone\t" << recordings.size() << " recording(s): " << paired
        << " paired with a pending record file, "
        << recordings.size() - std::min(paired, recordings.size())
        << " not waiting (uploaded already, or of no pending call)\n";
    // The name shows only that a file was set aside, so the reason is worked out again from its
    // line.
    for (const std::string& path : refused) {
        std::string text;
        kavro::calls::ReadRecordLine(path, &text);
        out << "set aside\t" << path << "\t"
            << kavro::recording::RefusedRecordLine(RecordLine(text)) << "\n";
    }
    return 0;
}

int RunRecordingsCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
    RecordingsRequest request;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        }
        // The four folder options differ only in the field they fill, so one pointer serves the
        // shared handling below; null means the word is not one of them.
        std::string* target = a == "--txt"   ? &request.strTxtDir
                              : a == "--rec" ? &request.strRecDir
                              : a == "--err" ? &request.strErrDir
                              : a == "--log" ? &request.strLogDir
                                             : nullptr;
        if (target != nullptr) {
            // The next word is taken as the folder whatever it looks like, even when it starts
            // with a dash.
            if (i + 1 >= args.size()) {
                err << "kavroctl: " << a << " needs a folder\n" << kUsage;
                return 2;
            }
            *target = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            err << "kavroctl: unknown option " << a << " for recordings\n" << kUsage;
            return 2;
        } else {
            // A lone "-" and an empty word also land here, because an option needs more than one
            // character.
            positional.push_back(a);
        }
    }
    if (positional.size() > 1) {
        err << "kavroctl: recordings takes one DATA_FOLDER\n" << kUsage;
        return 2;
    }
    if (positional.size() == 1) {
        const RecordingsRequest layout = DataFolderLayout(positional[0]);
        for (auto [mine, given] : {std::pair{&request.strTxtDir, &layout.strTxtDir},
                                   std::pair{&request.strRecDir, &layout.strRecDir},
                                   std::pair{&request.strErrDir, &layout.strErrDir},
                                   std::pair{&request.strLogDir, &layout.strLogDir}}) {
            // A folder named by an option wins over the data folder, wherever the two stand on the
            // command line. With "--log /x DATA" the log folder is /x and the other three come
            // from DATA.
            if (mine->empty()) {
                *mine = *given;
            }
        }
    }
    // The log folder is not required, as a report without it merely lacks the verdicts.
    if (request.strTxtDir.empty() || request.strRecDir.empty() || request.strErrDir.empty()) {
        err << "kavroctl: recordings needs a DATA_FOLDER or --txt, --rec and --err\n" << kUsage;
        return 2;
    }
    // One moment is passed for the whole report, so every record is measured against the same
    // time.
    return RunRecordings(request, CMyTime(), out, err);
}

const char* RecordingsUsage() {
    return kUsage;
}
