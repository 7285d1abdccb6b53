// The no-answer watcher while a call rings: how soon it sees the recorder's file, and what it
// costs per second of ringing, for the inotify watch, its fallback path check, and the peer it
// replaces (a 1 ms sleep followed by twelve status queries per round), measured in one run.
//
//   kavro_bench_no_answer_watch [--trials N] [--ring-ms MS]
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "workflow/no_answer_watcher.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavro::workflow::NoAnswerWatch;
using kavro::workflow::NoAnswerWatcher;

namespace {

// The three contenders are started through one factory signature that returns an owning handle,
// and dropping the handle ends the watch. Measure first times a series of created files up to the
// answer callback, then starts the same contender once more with no file and reads the process's
// CPU time. main runs the contenders strictly one after another in one temporary folder, because
// that CPU time can't be split between them. The number here goes into the file names and into the
// watch settings, so both sides must keep using it.
constexpr char kNumber[] = "01012345678";

// The peer: every millisecond, for T = now and now - 1 s and both names, the recording, its
// ".voicecall" twin and the folder's ".voicecall" marker are queried with stat.
class MillisecondPoll {
  public:
    MillisecondPoll(std::string dir, std::function<void()> answered)
        : m_dir(std::move(dir)), m_answered(std::move(answered)) {}
    // Joining here means the callback can't run once the object is gone, so what it refers to need
    // only outlive this object.
    ~MillisecondPoll() { Stop(); }
    void Start() {
        // Set before the thread exists, since Loop tests it first and would otherwise end at once.
        m_run = true;
        m_thread = std::thread([this] { Loop(); });
    }
    void Stop() {
        m_run = false;
        // Covers a Stop without a Start and the second Stop from the destructor. The callback must
        // not call Stop, as the thread would then join itself.
        if (m_thread.joinable())
            m_thread.join();
    }

  private:
    // Local time in the form that RecordingName also uses: 2025-11-09 15:47:03 becomes
    // "251109_154703". The two formats must stay equal or the poll never finds the file.
    static std::string Stamp(std::time_t t) {
        struct tm tm {};
        localtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%y%m%d_%H%M%S", &tm);
        return buf;
    }
    void Loop() {
        const std::string names[2] = {kNumber, CMyFormat::FormatTelNum(kNumber)};
        while (m_run) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::time_t now = std::time(nullptr);
            // The second before is tried too, because a file stamped 15:47:03 just before the
            // second turns may first be looked for at 15:47:04.
            for (std::time_t t : {now, now - 1}) {
                for (const std::string& c : names) {
                    const std::string base = m_dir + "/통화 녹음 " + c + "_" + Stamp(t);
                    struct stat st {};
                    // While nothing exists, no query cuts the chain short, so a round costs 2
                    // times x 2 names x 3 paths = 12 stat calls. The last path depends on neither
                    // loop and is asked for four times.
                    if (::stat((base + ".m4a").c_str(), &st) == 0 ||
                        ::stat((base + ".voicecall").c_str(), &st) == 0 ||
                        ::stat((m_dir + "/.voicecall").c_str(), &st) == 0) {
                        // Reported once, then the thread ends; it stays joinable until Stop
                        // collects it.
                        m_answered();
                        return;
                    }
                }
            }
        }
    }

    const std::string m_dir;
    const std::function<void()> m_answered;
    std::atomic<bool> m_run{false};
    std::thread m_thread;
};

// One way of watching, behind a common face.
struct Contender {
    const char* name;
    // The returned pointer hides the type but keeps the deleter of the object it was made from, so
    // releasing it runs the right destructor.
    std::function<std::shared_ptr<void>(const std::string& dir, std::function<void()> answered)>
        start;
};

// Adds up the CPU time of all threads in the process, so a difference between two calls belongs to
// one contender only while no other is alive.
double ProcessCpuSeconds() {
    struct timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Signals the answer from the watch thread to the measuring thread.
struct Answer {
    std::mutex m;
    std::condition_variable cv;
    bool seen = false;         // m
    Clock::time_point when{};  // m
    // The clock is read before the lock, so waiting for the mutex doesn't count as latency. Later
    // calls leave the first time in place.
    void Mark() {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m);
        if (!seen) {
            seen = true;
            when = now;
        }
        cv.notify_all();
    }
    // The predicate also covers an answer given before the wait began. On a timeout *at is left
    // untouched.
    bool Wait(std::chrono::milliseconds limit, Clock::time_point* at) {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, limit, [&] { return seen; }))
            return false;
        *at = when;
        return true;
    }
};

std::string RecordingName() {
    const std::time_t now = std::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%y%m%d_%H%M%S", &tm);
    return std::string("통화 녹음 ") + kNumber + "_" + buf + ".m4a";
}

struct Figures {
    double medianUs = 0;
    double maxUs = 0;
    double cpuPercent = 0;  // median of the rounds
    int missed = 0;
    std::vector<double> latencies;  // every answer's, in microseconds
    std::vector<double> cpu;        // each round's share of a core, in percent
};

// One round of a contender: trials recordings detected, then ringMs of ringing in which nothing
// appears. The rounds of the contenders are interleaved by the caller.
void MeasureRound(const Contender& c, const std::string& dir, int trials, int ringMs, Figures* f) {
    for (int i = 0; i < trials; ++i) {
        Answer answer;
        auto watch = c.start(dir, [&answer] { answer.Mark(); });
        // Rings a while; the offsets spread the file's moment over a whole check interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(15) +
                                    std::chrono::microseconds((i * 997) % 10000));
        const std::string path = dir + "/" + RecordingName();
        const auto created = Clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
        Clock::time_point seen;
        if (answer.Wait(std::chrono::milliseconds(2000), &seen)) {
            f->latencies.push_back(
                std::chrono::duration<double, std::micro>(seen - created).count());
        } else {
            ++f->missed;
        }
        watch.reset();
        fs::remove(path);
    }
    // Cost while nothing appears: the measuring thread sleeps, so the process's CPU time is the
    // watch thread's.
    Answer never;
    auto watch = c.start(dir, [&never] { never.Mark(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double cpu0 = ProcessCpuSeconds();
    const auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ringMs));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    watch.reset();
    f->cpu.push_back(100.0 * cpu / wall);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Summarise(Figures* f) {
    f->medianUs = Median(f->latencies);
    f->maxUs =
        f->latencies.empty() ? 0 : *std::max_element(f->latencies.begin(), f->latencies.end());
    f->cpuPercent = Median(f->cpu);
}

std::shared_ptr<void> StartWatcher(const std::string& dir, std::function<void()> answered,
                                   NoAnswerWatcher::Mode mode) {
    NoAnswerWatch w;
    w.recordDir = dir;
    w.deviceCompany = "samsung";
    w.recordNumber = kNumber;
    // Far above the 2 s of a default ringing phase, so the limit doesn't end the watch in the
    // middle of the measurement.
    w.limitSeconds = 600;
    auto watcher = std::make_shared<NoAnswerWatcher>(
        w, NoAnswerWatcher::Callbacks{std::move(answered), [] {}}, mode);
    watcher->Start();
    return watcher;
}

int Usage(const char* message) {
    std::fprintf(stderr, "%s\nusage: kavro_bench_no_answer_watch [--trials N] [--ring-ms MS]\n",
                 message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int trials = 30;
    int ringMs = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: kavro_bench_no_answer_watch [--trials N] [--ring-ms MS]\n"
                "  --trials N    recordings to detect per contender (default 30)\n"
                "  --ring-ms MS  ringing time over which the CPU cost is taken "
                "(default 2000)\n");
            return 0;
        }
        if ((arg == "--trials" || arg == "--ring-ms") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            if (v <= 0)
                return Usage(("not a positive number: " + std::string(argv[i])).c_str());
            (arg == "--trials" ? trials : ringMs) = v;
        } else {
            return Usage(("unknown argument: " + arg).c_str());
        }
    }
    char tmpl[] = "/tmp/kavro-watch-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = std::string(tmpl) + "/Call";
    fs::create_directories(dir);
    // The watcher's log lines are part of its cost; they go beside the watched folder.
    fs::create_directories(std::string(tmpl) + "/Log");
    g_strLogDir.Set(std::string(tmpl) + "/Log");
    g_strPhoneNumber.Set("01055554444");

    const Contender contenders[] = {
        {"inotify watch",
         [](const std::string& d, std::function<void()> a) {
             return StartWatcher(d, std::move(a), NoAnswerWatcher::Mode::kBest);
         }},
        {"fallback path check",
         [](const std::string& d, std::function<void()> a) {
             return StartWatcher(d, std::move(a), NoAnswerWatcher::Mode::kPoll);
         }},
        {"1 ms poll of 12 paths",
         [](const std::string& d, std::function<void()> a) {
             auto p = std::make_shared<MillisecondPoll>(d, std::move(a));
             p->Start();
             return std::shared_ptr<void>(p);
         }},
    };
    // Rounds interleaved, the contender that goes first rotating, so that a slow spell of the
    // machine falls on all of them alike; the figures are medians over the rounds.
    constexpr int kRounds = 5;
    const int perRound = std::max(1, trials / kRounds);
    Figures figures[3];
    for (int r = 0; r < kRounds; ++r) {
        for (int k = 0; k < 3; ++k) {
            const int i = (r + k) % 3;
            MeasureRound(contenders[i], dir, perRound, ringMs / kRounds, &figures[i]);
        }
    }
    for (Figures& f : figures)
        Summarise(&f);
    trials = perRound * kRounds;
    g_strLogDir.Set("");
    fs::remove_all(tmpl);

    std::printf("no-answer watch: %d recordings each, CPU over %d ms of ringing\n", trials, ringMs);
    for (int i = 0; i < 3; ++i) {
        std::printf(
            "watch: %-22s latency median %8.1f us  max %8.1f us  cpu %7.3f %% of a core%s\n",
            contenders[i].name, figures[i].medianUs, figures[i].maxUs, figures[i].cpuPercent,
            figures[i].missed ? "  (missed some)" : "");
    }
    const Figures& peer = figures[2];
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratio  cpu inotify / 1 ms poll          %8.4f\n",
                ratio(figures[0].cpuPercent, peer.cpuPercent));
    std::printf("ratio  cpu fallback / 1 ms poll         %8.4f\n",
                ratio(figures[1].cpuPercent, peer.cpuPercent));
    std::printf("ratio  latency inotify / 1 ms poll      %8.4f\n",
                ratio(figures[0].medianUs, peer.medianUs));
    std::printf("ratio  latency fallback / 1 ms poll     %8.4f\n",
                ratio(figures[1].medianUs, peer.medianUs));
    bool ok = true;
    for (int i = 0; i < 2; ++i)
        ok = ok && figures[i].missed == 0 && figures[i].maxUs <= 10000 &&
             figures[i].cpuPercent <= 2.0;
    std::printf("goal   answer seen within 10 ms, at most 2 %% of a core: %s\n",
                ok ? "met" : "NOT met");
    // The figures for the table of bench/run (bench/README.md).
    for (int i = 0; i < 2; ++i) {
        std::printf("figure\t%s: answer latency\t%.1f\t%.1f\tus\tlower\t%s\t-\n",
                    contenders[i].name, figures[i].medianUs, peer.medianUs, contenders[2].name);
        std::printf("figure\t%s: CPU while ringing\t%.3f\t%.3f\t%% of a core\tlower\t%s\t-\n",
                    contenders[i].name, figures[i].cpuPercent, peer.cpuPercent, contenders[2].name);
    }
    return 0;
}
