#include "workflow/no_answer_watcher.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/eventfd.h>
#include <sys/inotify.h>
#endif

#include "foundation/app_log.h"
#include "foundation/my_format.h"
#include "foundation/time_limits.h"

namespace kavro::workflow {

using Clock = std::chrono::steady_clock;
using Outcome = NoAnswerWatcher::Outcome;

struct NoAnswerWatcher::State {
    State(NoAnswerWatch w, Callbacks c, Mode m, WallClock k)
        : watch(std::move(w)), callbacks(std::move(c)), mode(m), clock(std::move(k)) {}
    ~State() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    // Set at construction, then only read.
    const NoAnswerWatch watch;
    const Callbacks callbacks;
    const Mode mode;
    const WallClock clock;

    std::mutex mutex;
    std::condition_variable cv;           // cancel and finish, with mutex
    bool started = false;                 // mutex
    bool cancelled = false;               // mutex
    bool finished = false;                // mutex: the thread has done its last step
    Outcome outcome = Outcome::kRunning;  // mutex
    int wakeFd = -1;                      // mutex until the thread starts, then only read
    std::thread thread;                   // owned by the NoAnswerWatcher (start, join, detach)
    std::atomic<bool> inotify{false};     // the watch thread
};

namespace {

std::string Stamp(const char* format, std::time_t t) {
    struct tm tm {};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The checks of one watch: the candidate names of the current and the previous second, and the
// marker file as it was when the watch began. Used by the watch thread only.
class Prober {
  public:
    Prober(const NoAnswerWatch& watch, const NoAnswerWatcher::WallClock& clock)
        : m_watch(watch), m_clock(clock), m_marker(watch.recordDir + "/" + kVoiceCallMarker) {
        m_markerAtStart.present = ::stat(m_marker.c_str(), &m_markerAtStart.st) == 0;
    }

    // A folder entry of this name is the answer.
    bool NameMatches(const std::string& name) {
        if (name == kVoiceCallMarker) {
            return MarkerChanged();
        }
        Refresh();
        return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
    }

    // One look at every candidate path and the marker.
    bool CheckPaths() {
        Refresh();
        for (const std::string& name : m_names) {
            if (Exists(m_watch.recordDir + "/" + name)) {
                return true;
            }
        }
        return MarkerChanged();
    }

  private:
    struct Snapshot {
        bool present = false;
        struct stat st {};
    };

    // The marker counts once it appeared, or changed, after the watch began.
    bool MarkerChanged() const {
        Snapshot now;
        now.present = ::stat(m_marker.c_str(), &now.st) == 0;
        if (!now.present) {
            return false;
        }
        if (!m_markerAtStart.present) {
            return true;
        }
        const struct stat& a = m_markerAtStart.st;
        const struct stat& b = now.st;
        return a.st_ino != b.st_ino || a.st_dev != b.st_dev || a.st_size != b.st_size ||
               a.st_mtim.tv_sec != b.st_mtim.tv_sec || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec ||
               a.st_ctim.tv_sec != b.st_ctim.tv_sec || a.st_ctim.tv_nsec != b.st_ctim.tv_nsec;
    }

    // The names of T = now and T - 1 s, rebuilt when the second changes.
    void Refresh() {
        const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
        if (now == m_namesSecond && !m_names.empty()) {
            return;
        }
        m_namesSecond = now;
        m_names = AnswerFileNames(m_watch, now);
        const std::vector<std::string> before = AnswerFileNames(m_watch, now - 1);
        m_names.insert(m_names.end(), before.begin(), before.end());
    }

    const NoAnswerWatch& m_watch;
    const NoAnswerWatcher::WallClock& m_clock;
    const std::string m_marker;
    Snapshot m_markerAtStart;
    std::time_t m_namesSecond = -1;
    std::vector<std::string> m_names;
};

bool Cancelled(NoAnswerWatcher::State& s) {
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.cancelled;
}

#if defined(__linux__)
// Closes the inotify descriptor when the watch is over. Closing one waits for the kernel to
// retire the watch (tens of milliseconds), so it happens only after the outcome was delivered.
class InotifyFd {
  public:
    InotifyFd() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_error(m_fd < 0 ? errno : 0) {}
    ~InotifyFd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    InotifyFd(const InotifyFd&) = delete;
    InotifyFd& operator=(const InotifyFd&) = delete;
    int Get() const { return m_fd; }
    int Error() const { return m_error; }

  private:
    int m_fd;
    int m_error;  // errno of a failed creation
};

// Watches the folder through inotify. kRunning means: the folder cannot be watched (any more),
// go on with the fallback check.
Outcome WatchWithInotify(NoAnswerWatcher::State& s, Prober& probe, Clock::time_point deadline,
                         const InotifyFd& inotify) {
    const int fd = inotify.Get();
    if (fd < 0) {
        AddLog("DisconnectThreadTime inotify unavailable (%d), checking every %lldms",
               inotify.Error(), static_cast<long long>(kPollInterval.count()));
        return Outcome::kRunning;
    }
    constexpr uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                               IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, s.watch.recordDir.c_str(), kMask) < 0) {
        AddLog("DisconnectThreadTime cannot watch (%s) (%d), checking every %lldms",
               s.watch.recordDir.c_str(), errno, static_cast<long long>(kPollInterval.count()));
        return Outcome::kRunning;
    }
    s.inotify = true;
    Outcome outcome = Outcome::kRunning;
    // Files made before the watch was in place are not reported by it.
    if (probe.CheckPaths()) {
        outcome = Outcome::kAnswered;
    }
    alignas(struct inotify_event) char buf[8192];
    while (outcome == Outcome::kRunning) {
        if (Cancelled(s)) {
            outcome = Outcome::kCancelled;
            break;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            outcome = Outcome::kHungUp;
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const long long wait = std::min<long long>(left, kInotifySafetyCheck.count());
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {s.wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) {
            break;  // fall back
        }
        if (ready == 0 && wait < left) {
            if (probe.CheckPaths()) {
                outcome = Outcome::kAnswered;
            }
            continue;
        }
        if (ready <= 0 || (fds[0].revents & POLLIN) == 0) {
            continue;  // cancel, deadline or signal: decided at the top
        }
        bool lost = false;
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            for (char* p = buf; p < buf + n;) {
                const auto* ev = reinterpret_cast<const struct inotify_event*>(p);
                p += sizeof(struct inotify_event) + ev->len;
                if (ev->mask & IN_Q_OVERFLOW) {
                    // Events were dropped: look at the paths themselves.
                    if (probe.CheckPaths()) {
                        outcome = Outcome::kAnswered;
                    }
                } else if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    lost = true;
                } else if (ev->len > 0 && probe.NameMatches(ev->name)) {
                    outcome = Outcome::kAnswered;
                }
            }
        }
        if (lost && outcome == Outcome::kRunning) {
            AddLog("DisconnectThreadTime (%s) is no longer watched, checking every %lldms",
                   s.watch.recordDir.c_str(), static_cast<long long>(kPollInterval.count()));
            break;
        }
    }
    s.inotify = false;
    return outcome;
}
#endif

// The fallback: every candidate path every kPollInterval, waiting on the condition variable so
// that a cancel ends the wait at once.
Outcome WatchByChecking(NoAnswerWatcher::State& s, Prober& probe, Clock::time_point deadline) {
    if (probe.CheckPaths()) {
        return Outcome::kAnswered;
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        if (s.cancelled) {
            return Outcome::kCancelled;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return Outcome::kHungUp;
        }
        s.cv.wait_until(lock, std::min(now + kPollInterval, deadline), [&] { return s.cancelled; });
        if (s.cancelled) {
            return Outcome::kCancelled;
        }
        lock.unlock();
        const bool found = probe.CheckPaths();
        lock.lock();
        if (found) {
            return Outcome::kAnswered;
        }
    }
}

// Records the outcome (a cancel that came first wins), runs its callback and log lines.
void Conclude(NoAnswerWatcher::State& s, Outcome decided) {
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.cancelled) {
            decided = Outcome::kCancelled;
        } else {
            s.outcome = decided;
        }
    }
    switch (decided) {
        case Outcome::kAnswered:
            AddLog("SendOutboundOffhook");
            if (s.callbacks.answered) {
                s.callbacks.answered();
            }
            break;
        case Outcome::kHungUp:
            AddLog("DisconnectThreadTime (auto call)");
            if (s.callbacks.hangUp) {
                s.callbacks.hangUp();
            }
            AddLog("DisconnectThreadTime End");
            break;
        default:
            AddLog("DisconnectThreadTime End");
            break;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished = true;
    }
    s.cv.notify_all();
}

void Run(const std::shared_ptr<NoAnswerWatcher::State>& s) {
    const auto deadline =
        Clock::now() + std::chrono::seconds(std::max(0, s->watch.limitSeconds)) +
        std::chrono::milliseconds(std::max(0, TimeLimits().nNoAnswerGraceMs.load()));
    Prober probe(s->watch, s->clock);
    Outcome outcome = Outcome::kRunning;
#if defined(__linux__)
    std::unique_ptr<InotifyFd> inotify;  // outlives Conclude
    if (s->mode == NoAnswerWatcher::Mode::kBest && s->wakeFd >= 0) {
        inotify = std::make_unique<InotifyFd>();
        outcome = WatchWithInotify(*s, probe, deadline, *inotify);
    }
#endif
    if (outcome == Outcome::kRunning) {
        outcome = WatchByChecking(*s, probe, deadline);
    }
    Conclude(*s, outcome);
}

}  // namespace

std::vector<std::string> AnswerCandidateNames(const NoAnswerWatch& watch) {
    std::vector<std::string> names;
    if (!watch.contactName.empty()) {
        names.push_back(watch.contactName);
    } else {
        names.push_back(watch.recordNumber);
        const std::string grouped = CMyFormat::FormatTelNum(watch.recordNumber);
        if (grouped != watch.recordNumber) {
            names.push_back(grouped);
        }
    }
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [](const std::string& n) { return n.find('/') != std::string::npos; }),
        names.end());
    return names;
}

std::vector<std::string> AnswerFileNames(const NoAnswerWatch& watch, std::time_t stamp) {
    std::vector<std::string> files;
    const bool samsung = watch.deviceCompany == "samsung";
    const std::string hash = watch.deviceCompany == "lge" && watch.twoNumber ? "#" : "";
    const std::string when =
        samsung ? Stamp("%y%m%d_%H%M%S", stamp) : Stamp("%Y%m%d_%H%M%S", stamp);
    for (const std::string& c : AnswerCandidateNames(watch)) {
        const std::string base =
            samsung ? "통화 녹음 " + c + "_" + when : "CALL_" + c + hash + "_" + when;
        files.push_back(base + ".m4a");
        files.push_back(base + ".voicecall");
    }
    return files;
}

NoAnswerWatcher::NoAnswerWatcher(NoAnswerWatch watch, Callbacks callbacks, Mode mode,
                                 WallClock clock)
    : m_state(std::make_shared<State>(std::move(watch), std::move(callbacks), mode,
                                      std::move(clock))) {}

NoAnswerWatcher::~NoAnswerWatcher() {
    Cancel();
    std::thread& t = m_state->thread;
    if (!t.joinable()) {
        return;
    }
    if (t.get_id() == std::this_thread::get_id()) {
        t.detach();  // destroyed from its own callback: the thread keeps the state alive
    } else {
        t.join();
    }
}

void NoAnswerWatcher::Start() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->started) {
        return;
    }
    m_state->started = true;
    if (m_state->cancelled) {
        m_state->finished = true;
        return;
    }
#if defined(__linux__)
    if (m_state->mode == Mode::kBest) {
        m_state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
#endif
    AddLog("DisconnectThreadTime start");
    m_state->thread = std::thread(Run, m_state);
}

bool NoAnswerWatcher::Cancel() {
    int wake = -1;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->outcome != Outcome::kRunning) {
            return false;
        }
        m_state->cancelled = true;
        m_state->outcome = Outcome::kCancelled;
        if (!m_state->started) {
            m_state->finished = true;
        }
        wake = m_state->wakeFd;
    }
    m_state->cv.notify_all();
    if (wake >= 0) {
        const uint64_t one = 1;
        // A full counter already wakes the thread; nothing to do on failure.
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }
    return true;
}

NoAnswerWatcher::Outcome NoAnswerWatcher::Wait(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (!m_state->cv.wait_for(lock, limit, [&] { return m_state->finished; })) {
        return Outcome::kRunning;
    }
    return m_state->outcome;
}

NoAnswerWatcher::Outcome NoAnswerWatcher::Result() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->outcome;
}

bool NoAnswerWatcher::UsesInotify() const {
    return m_state->inotify.load();
}

}  // namespace kavro::workflow
