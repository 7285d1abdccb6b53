// The no-answer watcher of an automatic call (DisconnectThreadTime).
//
// While an automatic call rings, the phone's own recorder is the only sign that the customer
// answered: it creates its recording in AUTO_RECORD_DIR the moment the call connects. The
// watcher looks for that file under the names the maker's recorder gives it, for the time stamps
// T = now and T - 1 s:
//   "samsung":    "통화 녹음 " + C + "_" + YYMMDD + "_" + HHMMSS + ".m4a" / ".voicecall"
//   other makers: "CALL_" + C + ("#" for "lge" in two-number mode) + "_" + YYYYMMDD + "_" +
//                 HHMMSS + ".m4a" / ".voicecall"
// where C is the contact name when the host found one, else the record-form number and the same
// number grouped with "-". A file named ".voicecall" in the folder also counts, but only when it
// appears or changes after the watch began: one left over from an earlier call says nothing
// about this one. When nothing is found within the no-answer limit plus a grace of 3 s
// (TimeLimits().nNoAnswerGraceMs), the watcher asks for the hang-up.
//
// On Linux (and so Android) the folder is watched with inotify: the watcher sleeps until the
// kernel reports an entry, so an answer is seen within milliseconds at almost no cost. Elsewhere,
// or when the folder cannot be watched (missing, not readable, out of watches, removed during the
// call), it falls back to checking the candidate paths every kPollInterval. Either way it checks
// the paths once at the start, so a file made before the watch began is not missed, and while
// inotify watches it still checks them every kInotifySafetyCheck.
//
// Log lines: "DisconnectThreadTime start" when started; "SendOutboundOffhook" when answered (the
// watcher then ends without the end line); "DisconnectThreadTime (auto call)" before the hang-up
// and "DisconnectThreadTime End" after it or after a cancel.
//
// Threads: one thread per watch; the callbacks run on it. Cancel, Wait and the destructor may be
// called from any thread, the callbacks included.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro::workflow {

// What one ringing call is watched for (copied at the start; later changes of the globals do
// not reach a running watch).
struct NoAnswerWatch {
    std::string recordDir;      // AUTO_RECORD_DIR
    std::string deviceCompany;  // DEVICE_COMPANY, compared with "samsung" and "lge" exactly
    bool twoNumber = false;     // g_bIsTwoNumber
    std::string recordNumber;   // g_strOriginalSendNum: record form of the dialled number
    std::string contactName;    // g_strFindAddress: the contact's name, or empty
    int limitSeconds = 54;      // g_nNoAnswerTimeLimit
};

// The marker file that counts for any call once it appears or changes.
inline constexpr char kVoiceCallMarker[] = ".voicecall";
// Pace of the fallback check (the answer is seen at most this long after the file appears).
inline constexpr std::chrono::milliseconds kPollInterval{8};
// While inotify watches, the paths are still checked this often: on a file system that does not
// report other processes' files (some FUSE and network mounts) an answered call is then seen
// late rather than hung up.
inline constexpr std::chrono::milliseconds kInotifySafetyCheck{100};

// The names C the recorder may use (one when a contact name is known, else the number and its
// "-" form, once when both are equal). Names that cannot be file names (holding "/") are left
// out: no entry of the folder can match them.
std::vector<std::string> AnswerCandidateNames(const NoAnswerWatch& watch);

// The recording file names (without folder) for one time stamp: ".m4a" and ".voicecall" for
// each candidate.
std::vector<std::string> AnswerFileNames(const NoAnswerWatch& watch, std::time_t stamp);

class NoAnswerWatcher {
  public:
    enum class Mode {
        kBest,  // inotify where the platform has it, else the fallback check
        kPoll   // the fallback check only
    };
    enum class Outcome { kRunning, kAnswered, kHungUp, kCancelled };
    struct Callbacks {
        std::function<void()> answered;  // the recording appeared
        std::function<void()> hangUp;    // no answer in time: hang up (JniBridge::DropCall)
    };
    using WallClock = std::function<std::time_t()>;  // stamps of the file names

    NoAnswerWatcher(NoAnswerWatch watch, Callbacks callbacks, Mode mode = Mode::kBest,
                    WallClock clock = {});
    ~NoAnswerWatcher();  // cancels and waits for the thread (detaches when run on it)
    NoAnswerWatcher(const NoAnswerWatcher&) = delete;
    NoAnswerWatcher& operator=(const NoAnswerWatcher&) = delete;

    // Starts the watch thread (once).
    void Start();
    // Ends the watch at once. True when it was still undecided: no callback runs after this
    // returns. False when it had already decided (its callback may be running or done).
    bool Cancel();
    // Waits at most limit for the watch to end; returns its outcome (kRunning on timeout).
    Outcome Wait(std::chrono::milliseconds limit);
    Outcome Result() const;
    // Whether the watch sees the folder through inotify (false before Start, in kPoll mode, and
    // after a fall-back).
    bool UsesInotify() const;

    struct State;

  private:
    std::shared_ptr<State> m_state;  // shared with the watch thread
};

}  // namespace kavro::workflow
