// One recording sweep pass whose record files are all due, over a tree of recordings, against
// `find -type f` over the same tree in the same run, at two sizes ten times apart (by default
// 20 000 and 200 000 recordings with 100 and 1 000 record files; the calls waiting for upload
// are the newest ones).
//
// The pass is the whole of it: the listing of the record files, the clock, each file's record
// line and retry gate, the walk of the recording folder and its stamp index (once a pass), the
// pairing, the call log (the phone answers at once: not connected, so no upload is made) and
// the removal of each record file with its log lines. The record files are written again before
// every repetition, outside the timing. Repetitions of the pass with the log on, with the log
// off and of find are interleaved in a shuffled order; the figures are their medians. Goal: the
// pass within 1.5 times find at both sizes. Every record file's removal is a file-system update
// find does not make (some 10 us each on ext4 here), so the ratio grows with the share of
// record files: 500 and 5 000 give about 1.7 and 2 times find with the log off.
//   kavro_bench_sweep_pass [RECORDINGS RECORD_FILES [REPETITIONS]]   (default 20000 100 11)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "foundation/host_config.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kavro::testsupport::CChildProcess;
using kavro::testsupport::EOutput;

namespace {

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct CTree {
    std::string root;
    std::vector<std::pair<CMyTime, CMyTime>> calls;  // the record files' start and end
};

// recordings recordings in 20 folders, 97 seconds apart, the last a day ago; the newest records
// of them each fall inside one call of a minute (the calls waiting for upload are the latest
// ones: months of older recordings lie before them).
CTree MakeTree(const std::string& root, int recordings, int records) {
    CTree tree;
    tree.root = root;
    for (const char* dir : {"/rec", "/txt", "/log", "/m4a", "/err"}) {
        fs::create_directories(root + dir);
    }
    CMyTime t;
    t.AddDay(-1);
    t.AddSecond(-97 * recordings);
    for (int i = 0; i < recordings; ++i) {
        t.AddSecond(97);
        const std::string dir = root + "/rec/" + std::to_string(i % 20);
        if (i < 20) {
            fs::create_directories(dir);
        }
        const std::string ymd = t.GetDateSeqYMD();
        const std::string path = dir + "/Call_" + ymd.substr(2) + "_" + t.GetTimeSeqHMS() + ".m4a";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
        if (i >= recordings - records) {
            CMyTime start = t;
            start.AddSecond(-5);
            CMyTime end = start;
            end.AddSecond(60);
            tree.calls.emplace_back(start, end);
        }
    }
    return tree;
}

// The record files of the tree, as the call end writes them but without its flush per file
// (the set-up would only take longer).
void WriteRecords(const CTree& tree) {
    int n = 0;
    for (auto [start, end] : tree.calls) {
        const std::string path = tree.root + "/txt/" + kavro::calls::RecordInfoFileName(start, end);
        const std::string text = "127.0.0.1__user01__svc01__agent__OUT__C" + std::to_string(n++) +
                                 "__01099990000__01012345678__" + start.GetDateSeqYMD() + "__" +
                                 start.GetTimeSeqHMS() + "__0__0__0";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::write(fd, text.data(), text.size()) < 0) {
                std::perror("write");
            }
            ::close(fd);
        }
    }
}

double SweepMs(const CTree& tree, bool logOn, size_t* decided) {
    WriteRecords(tree);
    g_strAutoRecordTxtDir.Set(tree.root + "/txt");
    g_strAutoRecordDir.Set(tree.root + "/rec");
    g_strM4aDir.Set(tree.root + "/m4a");
    g_strErrTxtDir.Set(tree.root + "/err");
    g_strLogDir.Set(logOn ? tree.root + "/log" : "");
    kavro::engine::SetDebugToStderr(false);
    SFTPClient client;
    const auto start = Clock::now();
    const auto report =
        kavro::recording::CSweepPass(client).Run(kavro::recording::RecordCounterGeneration());
    const double ms = Ms(start);
    *decided = report.nNotConnected;
    return ms;
}

double FindMs(const std::string& root) {
    CChildProcess find;
    std::string error;
    int status = 0;
    const auto start = Clock::now();
    const bool ran = find.Start({.argv = {"find", root, "-type", "f"},
                                 .out = EOutput::kDiscard,
                                 .err = EOutput::kInherit},
                                &error) &&
                     find.WaitForExit(600000, &status) && kavro::testsupport::ExitCode(status) == 0;
    const double ms = Ms(start);
    if (!error.empty()) {
        std::fprintf(stderr, "find: %s\n", error.c_str());
    }
    return ran ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int recordings = 20000, records = 100, repetitions = 11;
    if (argc == 3 || argc == 4) {
        recordings = std::atoi(argv[1]);
        records = std::atoi(argv[2]);
        repetitions = argc == 4 ? std::atoi(argv[3]) : repetitions;
    } else if (argc != 1) {
        std::fprintf(stderr,
                     "usage: kavro_bench_sweep_pass [RECORDINGS RECORD_FILES [REPETITIONS]]\n");
        return 2;
    }
    if (recordings < 1 || records < 1 || records > recordings || repetitions < 1) {
        std::fprintf(stderr,
                     "kavro_bench_sweep_pass: sizes at least 1 (record files at most the "
                     "recordings), repetitions at least 1\n");
        return 2;
    }
    g_bStorageThread = true;
    g_strPhoneNumber.Set("01000000000");
    g_strServerFTPDir.Set("/");
    // The phone answers at once: every call was not connected, its record file is removed.
    kavro::recording::CSweepHost host;
    host.IsWifi = [] { return true; };
    host.GetCallLog = [](const std::string&, const std::string&, int) { return 2; };
    kavro::recording::SweepHost().Install(host);

    const kavro::testsupport::CTempFolder folder("kavro-sweep-bench");
    if (folder.Path().empty()) {
        return 1;
    }
    const std::string& base = folder.Path();
    std::mt19937 shuffle(20260102);
    std::printf(
        "sweep pass: every record file due, medians of %d interleaved repetitions; peer: "
        "find -type f over the same tree\n",
        repetitions);
    for (int scale : {1, 10}) {
        const CTree tree =
            MakeTree(base + "/" + std::to_string(scale), recordings * scale, records * scale);
        std::vector<double> on, off, find;
        size_t decided = 0;
        FindMs(tree.root);  // the tree in the cache for every contender
        SweepMs(tree, false, &decided);
        for (int rep = 0; rep < repetitions; ++rep) {
            int order[] = {0, 1, 2};
            std::shuffle(std::begin(order), std::end(order), shuffle);
            for (int which : order) {
                if (which == 2) {
                    find.push_back(FindMs(tree.root));
                } else {
                    (which == 0 ? on : off).push_back(SweepMs(tree, which == 0, &decided));
                }
            }
        }
        const double ours = Median(on), quiet = Median(off), peer = Median(find);
        const bool met = ours <= 1.5 * peer;
        std::printf(
            "sweep pass: %7d recordings, %5zu record files decided  log on %8.1f ms  log off "
            "%8.1f ms  find -type f %8.1f ms  ratio %.2f (log off %.2f; goal: at most 1.5)%s\n",
            recordings * scale, decided, ours, quiet, peer, ours / peer, quiet / peer,
            met ? "" : "  NOT MET");
    }
    return 0;
}
