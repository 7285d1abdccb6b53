// Idle cost of the recording workers of a logged-in console at rest (sweep enabled with nothing
// to upload, result-count poll between polls, free-space watch), against the same three workers
// written as loops that sleep 1 ms and look again. CPU time and context switches of every thread
// but the main one come from /proc/self/task.
//   kavro_bench_idle_recording event|poll [SECONDS]   (bench/idle_recording.sh runs both)
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "recording/check_storage.h"
#include "recording/disk_watch.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/result_count_poll.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"

namespace {

// Two snapshots of per-thread counters from /proc/self/task are taken around a measured sleep, and
// their difference gives the CPU share and the wake-up rate. main first builds a temporary
// directory tree, points the global settings at it and installs the sweep host, so that this state
// is in place before a worker thread exists. Both worker sets take the login state from one atomic
// flag, which stays true for the whole run. The workers are not joined, so the process leaves
// without normal teardown.
struct CTaskCost {
    long long ticks = 0;     // utime + stime
    long long switches = 0;  // voluntary + involuntary
};

// Returns the counters keyed by thread id, or an empty map if the directory can't be opened. A
// thread that ends between readdir and the reads below leaves both streams unopened and is entered
// with zero cost.
std::map<int, CTaskCost> Tasks() {
    std::map<int, CTaskCost> tasks;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return tasks;
    }
    while (const dirent* e = ::readdir(dir)) {
        // atoi turns "." and ".." into 0, which the next test drops. The main thread is recognised
        // by its id being equal to the process id.
        const int tid = std::atoi(e->d_name);
        if (tid <= 0 || tid == ::getpid()) {
            continue;
        }
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        CTaskCost cost;
        std::ifstream stat(base + "/stat");
        std::string text;
        std::getline(stat, text);
        // The thread name stands in parentheses and may itself hold spaces or a ')', so splitting
        // starts after the last one. Skipping two characters passes ") " and lands on field 3, the
        // state.
        const size_t close = text.rfind(')');
        if (close != std::string::npos) {
            std::istringstream rest(text.substr(close + 2));
            std::string field;
            long long utime = 0, stime = 0;
            // i follows the field numbering of proc(5), where utime is 14 and stime 15; the fields
            // before them are read only to be passed over.
            for (int i = 3; i <= 15 && rest >> field; ++i) {
                if (i == 14) {
                    utime = std::atoll(field.c_str());
                } else if (i == 15) {
                    stime = std::atoll(field.c_str());
                }
            }
            cost.ticks = utime + stime;
        }
        std::ifstream status(base + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // rfind with position 0 is a starts-with test. "nonvoluntary_ctxt_switches:" contains
            // the other name at offset 3, so a plain find would match it twice over.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                cost.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
            }
        }
        tasks[tid] = cost;
    }
    ::closedir(dir);
    return tasks;
}

std::atomic<bool> g_bLoggedInForBench{true};

// The three workers as loops that sleep 1 ms (the sweep and the poll) or 1 s (the free-space
// watch) and look at their clocks again.
void StartPollingWorkers() {
    std::thread([] {
        SFTPClient client;
        CMyTime timer;
        // Set back 100 s, so the first comparison exceeds 10 and a pass runs at once. Later passes
        // wait until more than 10 s have gone by.
        timer.AddSecond(-100);
        for (;;) {
            CMyTime now;
            if (timer.GetIntervalSecond(now) <= 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            timer = now;
            kavro::recording::CSweepPass(client).Run(kavro::recording::RecordCounterGeneration());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
    std::thread([] {
        CMyTime last;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!g_bLoggedInForBench.load()) {
                return;
            }
            CMyTime now;
            // A due poll only restarts the interval here, without a request. A default run lasts
            // about 12 s, far below 180, so it measures the waiting alone.
            if (last.GetIntervalSecond(now) < 180) {
                continue;
            }
            last = now;
        }
    }).detach();
    std::thread([] {
        for (;;) {
            kavro::recording::CheckDiskOnce([] { return g_bLoggedInForBench.load(); });
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }).detach();
}

void StartEventWorkers() {
    kavro::recording::StartRecordingSweep();
    kavro::recording::StartResultCountPoll(
        {[] { return g_bLoggedInForBench.load(); }, [] { return std::string("0"); }});
    kavro::recording::StartFreeDiskWatch([] { return g_bLoggedInForBench.load(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 ||
        (std::strcmp(argv[1], "event") != 0 && std::strcmp(argv[1], "poll") != 0)) {
        std::fprintf(stderr, "usage: kavro_bench_idle_recording event|poll [SECONDS]\n");
        return 2;
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 10;
    if (seconds < 1) {
        std::fprintf(stderr, "kavro_bench_idle_recording: SECONDS must be at least 1\n");
        return 2;
    }
    char pattern[] = "/tmp/kavro-idle-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string root = pattern;
    for (const char* d : {"/txt", "/rec", "/log"}) {
        ::mkdir((root + d).c_str(), 0755);
    }
    g_strAutoRecordTxtDir.Set(root + "/txt");
    g_strAutoRecordDir.Set(root + "/rec");
    g_strLogDir.Set(root + "/log");
    g_strPhoneNumber.Set("01000000000");
    kavro::recording::CSweepHost host;
    host.IsWifi = [] { return true; };
    host.CheckDiskSpace = [](int) { return -1; };
    kavro::recording::SweepHost().Install(host);
    g_bStorageThread = true;
    g_bAlarmDisk = true;

    if (std::strcmp(argv[1], "event") == 0) {
        StartEventWorkers();
    } else {
        StartPollingWorkers();
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past the first pass and poll
    const auto before = Tasks();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = Tasks();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long ticks = 0, switches = 0;
    for (const auto& [tid, cost] : after) {
        const auto it = before.find(tid);
        const CTaskCost base = it != before.end() ? it->second : CTaskCost{};
        ticks += cost.ticks - base.ticks;
        switches += cost.switches - base.switches;
    }
    const double cpuPercent = 100.0 * (static_cast<double>(ticks) / ::sysconf(_SC_CLK_TCK)) / wall;
    std::printf("idle %-5s threads %zu  cpu %6.3f %% of one core  wake-ups %8.1f /s\n", argv[1],
                after.size(), cpuPercent, switches / wall);
    std::error_code ec;
    if (std::filesystem::remove_all(root, ec) == static_cast<std::uintmax_t>(-1)) {
        return 1;
    }
    std::fflush(stdout);
    std::_Exit(0);  // the workers never end
}
