// One recording sweep pass over a tree of recordings and record information files (none due for
// upload: every call ended a moment ago), against `find -type f` over the same tree in the same
// run, at two sizes ten times apart. Prints the times, the ratio to find (goal: at most 2) and
// the growth from the small tree to the large one beside n log n.
//   kavro_bench_sweep_pass [RECORDINGS RECORD_FILES]   (default 20000 500)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_listing.h"
#include "foundation/host_config.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "recording/record_counters.h"
#include "recording/record_match.h"
#include "recording/record_pass.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void MakeTree(const std::string& root, int recordings, int records) {
    fs::create_directories(root + "/rec");
    fs::create_directories(root + "/txt");
    fs::create_directories(root + "/log");
    CMyTime t;
    t.AddDay(-30);
    for (int i = 0; i < recordings; ++i) {
        t.AddSecond(97);
        const std::string dir = root + "/rec/" + std::to_string(i % 20);
        if (i < 20) {
            fs::create_directories(dir);
        }
        const std::string ymd = t.GetDateSeqYMD();
        FILE* f = std::fopen((dir + "/Call_" + ymd.substr(2) + "_" + t.GetTimeSeqHMS() + "_" +
                              std::to_string(i) + ".m4a")
                                 .c_str(),
                             "w");
        if (f != nullptr) {
            std::fclose(f);
        }
    }
    // Calls that end tomorrow: however long the set-up takes, none becomes due during the run.
    CMyTime now;
    CMyTime end = now;
    end.AddDay(1);
    for (int i = 0; i < records; ++i) {
        CMyTime start = now;
        start.AddSecond(-i - 60);
        // Written directly (the call end's fsync per file would only slow the set-up).
        FILE* f = std::fopen(
            (root + "/txt/" + kavro::calls::RecordInfoFileName(start, end)).c_str(), "w");
        if (f != nullptr) {
            std::fprintf(f, "127.0.0.1__u__s__a__OUT__C%d__p__0101__d__t__0__0__0", i);
            std::fclose(f);
        }
    }
}

double SweepMs(const std::string& root) {
    g_strAutoRecordTxtDir.Set(root + "/txt");
    g_strAutoRecordDir.Set(root + "/rec");
    g_strLogDir.Set(root + "/log");
    SFTPClient client;
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        kavro::recording::CSweepPass(client).Run(kavro::recording::RecordCounterGeneration());
        best = std::min(best, Ms(start));
    }
    return best;
}

double FindMs(const std::string& root) {
    double best = 1e18;
    const std::string command = "find '" + root + "' -type f > /dev/null";
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            return -1;
        }
        best = std::min(best, Ms(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int recordings = 20000, records = 500;
    if (argc == 3) {
        recordings = std::atoi(argv[1]);
        records = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: kavro_bench_sweep_pass [RECORDINGS RECORD_FILES]\n");
        return 2;
    }
    if (recordings < 1 || records < 1) {
        std::fprintf(stderr, "kavro_bench_sweep_pass: both sizes must be at least 1\n");
        return 2;
    }
    g_bStorageThread = true;
    g_strPhoneNumber.Set("01000000000");
    char pattern[] = "/tmp/kavro-sweep-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string base = pattern;
    double sweep[2] = {}, find[2] = {};
    int files[2] = {};
    for (int size = 0; size < 2; ++size) {
        const int scale = size == 0 ? 1 : 10;
        const std::string root = base + "/" + std::to_string(scale);
        MakeTree(root, recordings * scale, records * scale);
        files[size] = (recordings + records) * scale;
        find[size] = FindMs(root);  // also warms the cache for both
        sweep[size] = SweepMs(root);
        find[size] = std::min(find[size], FindMs(root));
        std::printf(
            "sweep pass: %7d recordings, %6d record files  %9.1f ms   find -type f %9.1f ms"
            "   ratio %.2f (goal: at most 2)\n",
            recordings * scale, records * scale, sweep[size], find[size], sweep[size] / find[size]);
        // What a pass adds once a record file needs pairing: the recording folder's walk and the
        // stamp index, once per pass.
        const auto start = Clock::now();
        std::vector<std::string> listed;
        GetFindFile(root + "/rec", listed);
        const kavro::recording::CRecordingIndex index(listed);
        std::printf(
            "sweep pass:   + recordings listed and indexed when a call needs pairing"
            " %9.1f ms\n",
            Ms(start));
    }
    const double n = files[0], growth = sweep[1] / sweep[0];
    const double nlogn = (10 * n * std::log(10 * n)) / (n * std::log(n));
    std::printf("sweep pass: growth for a 10x tree %.2f (n log n: %.2f; find: %.2f)\n", growth,
                nlogn, find[1] / find[0]);
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
