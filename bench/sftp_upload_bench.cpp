// Upload throughput of SFTPClient::SFTPUploadData against OpenSSH's own sftp client, both to the
// same sshd with the same cipher and MAC (aes128-ctr, hmac-sha2-256), in the same run: on
// loopback, and through a relay that adds 20 ms of round-trip time (this kernel has no netem).
// Also the peak resident memory after a small and after the large upload: streaming keeps it
// flat in the file size.
//
//   kavro_bench_sftp [--mib N] [--rounds N] [--delay-ms N] [--cpu]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "tests/recording/ssh_servers.h"

using namespace kavro::sshtest;
using kavro::testsupport::CChildProcess;
using kavro::testsupport::CRunResult;
using kavro::testsupport::EOutput;
using kavro::testsupport::RunChild;
using Clock = std::chrono::steady_clock;

namespace {

// ---- the delaying relay (runs in a child process, so its buffers are not our memory) ----

struct Chunk {
    // The relay sets this to the arrival time plus a fixed delay. The delay is the same for all
    // chunks of one direction, so the queue is in order of `due` and the writer only has to look
    // at the front.
    Clock::time_point due;
    std::vector<char> data;
};

// One direction: everything read from `from` is written to `to` `delay` later.
void Pump(int from, int to, std::chrono::milliseconds delay) {
    // The calling thread reads and stamps chunks while a second thread sends them when they fall
    // due. With one thread doing both, a delay would hold up the next read and limit the
    // throughput instead of only adding latency.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Chunk> queue;  // guarded by mutex
    size_t queued = 0;        // bytes in queue, guarded by mutex
    bool done = false;        // guarded by mutex
    // The reader checks this before it adds a chunk, so the queue can exceed 64 MiB by at most one
    // read of 256 KiB. While the reader waits, the socket's receive buffer fills and TCP slows the
    // sender down.
    constexpr size_t kMaxQueued = 64u << 20;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            // `done` alone does not end the writer. It leaves only once the queue is empty as
            // well, so chunks read before the end of the stream are still delivered, each at its
            // due time.
            cv.wait(lock, [&] { return done || !queue.empty(); });
            if (queue.empty()) {
                break;
            }
            const Clock::time_point due = queue.front().due;
            if (Clock::now() < due) {
                // The wait can end early, because a new chunk or `done` notifies the same
                // condition variable. Going round the loop again checks the front's due time
                // afresh instead of trusting the wakeup.
                cv.wait_until(lock, due);
                continue;
            }
            Chunk c = std::move(queue.front());
            queue.pop_front();
            queued -= c.data.size();
            // This wakes a reader that waits for room in the queue. The lock is then dropped for
            // the send, so a blocked send does not keep the reader from taking in and stamping new
            // data.
            cv.notify_all();
            lock.unlock();
            size_t off = 0;
            while (off < c.data.size()) {
                const ssize_t n =
                    ::send(to, c.data.data() + off, c.data.size() - off, MSG_NOSIGNAL);
                // A failed send drops the rest of this chunk only. The outer loop goes on taking
                // chunks off the queue, so a reader waiting at the cap is still released and the
                // final join can finish.
                if (n <= 0) {
                    break;
                }
                off += static_cast<size_t>(n);
            }
            lock.lock();
        }
        ::shutdown(to, SHUT_WR);
    });
    std::vector<char> buffer(256 * 1024);
    while (true) {
        const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            break;
        }
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return queued < kMaxQueued; });
        // The due time is taken after any wait for room, just before the chunk is queued. With a
        // delay of 10 ms, a chunk queued at t = 100 ms may leave from t = 110 ms on.
        queue.push_back({Clock::now() + delay, {buffer.begin(), buffer.begin() + n}});
        queued += static_cast<size_t>(n);
        cv.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    // The writer may be asleep on an empty queue and would not notice `done` without this. The
    // join must follow before the function returns, because the writer uses the locals here by
    // reference.
    cv.notify_all();
    writer.join();
}

[[noreturn]] void RunRelay(int listenFd, int target, int oneWayMs) {
    const std::chrono::milliseconds delay(oneWayMs);
    while (true) {
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::thread([client, target, delay] {
            const int server = kavro::testsupport::ConnectLoopback(target);
            if (server >= 0) {
                int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::thread up([&] { Pump(client, server, delay); });
                Pump(server, client, delay);
                up.join();
                ::close(server);
            }
            ::close(client);
        }).detach();
    }
}

// Starts the relay in a child process of its own (it ends with this one); sets *port.
bool StartRelay(CChildProcess& relay, int target, int oneWayMs, int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        std::perror("relay");
        std::exit(1);
    }
    *port = ntohs(sa.sin_port);
    std::string error;
    const bool started =
        relay.Start({.code = [fd, target, oneWayMs] { RunRelay(fd, target, oneWayMs); },
                     .out = EOutput::kInherit,
                     .err = EOutput::kInherit},
                    &error);
    ::close(fd);
    if (!started) {
        std::fprintf(stderr, "relay: %s\n", error.c_str());
    }
    return started;
}

// ---- measurements ----

bool g_bShowCpu = false;  // --cpu: wall and CPU time of every upload on stderr (main thread only)

// VmHWM is the kernel's high-water mark of this process's resident memory. It does not drop when
// memory is freed, so the reading for the small upload has to be taken before a large one runs.
// Returns -1 if the entry is not found.
long PeakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Fills the file from a generator with a fixed seed, so each run uploads the same bytes. One 1 MiB
// block is reused for the whole file: 256 MiB is 256 writes of the same buffer, which keeps the
// generation from raising the peak memory measured later in this process.
bool MakeFile(const std::string& path, size_t mib) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    std::vector<unsigned char> block(1 << 20);
    unsigned x = 12345;
    for (size_t i = 0; i < mib; ++i) {
        for (auto& b : block) {
            // Unsigned arithmetic wraps, which the generator relies on. The byte comes from bits
            // 16 to 23, because the lowest bits of such a generator repeat after short periods.
            x = x * 1103515245u + 12345u;
            b = static_cast<unsigned char>(x >> 16);
        }
        std::fwrite(block.data(), 1, block.size(), f);
    }
    return std::fclose(f) == 0;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The upload call takes neither a port nor credentials: the port goes through the global set here,
// and main must have called SetSftpAccount before. The temporary client is created and destroyed
// within the timed span. A failed upload ends the program, so a returned time always belongs to a
// completed one.
double OursSeconds(int port, const std::string& local, const std::string& remote, int64_t size) {
    g_nFTPServerPort = static_cast<uint16_t>(port);
    int32_t code = 0;
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    if (!SFTPClient().SFTPUploadData("127.0.0.1", local, remote, size, code)) {
        std::fprintf(stderr, "SFTPUploadData failed (see the application log)\n");
        std::exit(1);
    }
    const double wall = Seconds(start);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const struct rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    if (g_bShowCpu) {
        std::fprintf(
            stderr, "ours: wall %.3f s, cpu %.3f s (user %.3f)\n", wall, cpu(after) - cpu(before),
            static_cast<double>(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                static_cast<double>(after.ru_utime.tv_usec - before.ru_utime.tv_usec) / 1e6);
    }
    return wall;
}

double OpenSshSeconds(const COpenSshServer& sshd, int port, const std::string& dir,
                      const std::string& local, const std::string& remote) {
    const std::string batch = dir + "/batch";
    WriteFile(batch, "put " + local + " " + remote + "\n");
    const std::vector<std::string> argv = {"sftp",
                                           "-q",
                                           "-b",
                                           batch,
                                           "-i",
                                           sshd.PrivateKeyPath(),
                                           "-P",
                                           std::to_string(port),
                                           "-c",
                                           "aes128-ctr",
                                           "-o",
                                           "MACs=hmac-sha2-256",
                                           "-o",
                                           "BatchMode=yes",
                                           "-o",
                                           "UserKnownHostsFile=" + dir + "/known_hosts",
                                           "-o",
                                           "HostKeyAlias=kavro-bench",
                                           "-o",
                                           "StrictHostKeyChecking=yes",
                                           sshd.User() + "@127.0.0.1"};
    struct rusage before {};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    const CRunResult sftp = RunChild({.argv = argv}, 600000);
    if (sftp.status != 0) {
        std::fprintf(stderr, "sftp failed: %s%s\n", sftp.out.c_str(), sftp.err.c_str());
        std::exit(1);
    }
    const double wall = Seconds(start);
    struct rusage after {};
    ::getrusage(RUSAGE_CHILDREN, &after);
    if (g_bShowCpu) {
        std::fprintf(stderr, "openssh: wall %.3f s, cpu %.3f s\n", wall,
                     static_cast<double>(after.ru_utime.tv_sec + after.ru_stime.tv_sec -
                                         before.ru_utime.tv_sec - before.ru_stime.tv_sec) +
                         static_cast<double>(after.ru_utime.tv_usec + after.ru_stime.tv_usec -
                                             before.ru_utime.tv_usec - before.ru_stime.tv_usec) /
                             1e6);
    }
    return wall;
}

// The median of a non-empty set of times.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = 256;
    int rounds = 5;
    int delayMs = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--cpu") {
            g_bShowCpu = true;
        } else if ((a == "--mib" || a == "--rounds" || a == "--delay-ms") && i + 1 < argc) {
            const int v = std::atoi(argv[++i]);
            if (v < (a == "--delay-ms" ? 0 : 1)) {
                std::fprintf(stderr, "kavro_bench_sftp: %s needs a positive number\n", a.c_str());
                return 2;
            }
            if (a == "--mib") {
                mib = static_cast<size_t>(v);
            } else if (a == "--rounds") {
                rounds = v;
            } else {
                delayMs = v;
            }
        } else {
            const bool help = a == "--help" || a == "-h";
            if (!help) {
                std::fprintf(stderr, "kavro_bench_sftp: unknown option or missing value: %s\n",
                             a.c_str());
            }
            std::fprintf(
                help ? stdout : stderr,
                "usage: kavro_bench_sftp [--mib N] [--rounds N] [--delay-ms N] [--cpu]\n"
                "  upload of an N MiB file (default 256) by SFTPUploadData and by\n"
                "  OpenSSH's sftp to one sshd, on loopback and with N ms added\n"
                "  round-trip time (default 20, 0: loopback only); the median of --rounds\n"
                "  interleaved rounds (default 5)\n");
            return help ? 0 : 2;
        }
    }
    // The relay is forked while this process has no thread but the one that copies sshd's
    // output (which takes no lock).
    COpenSshServer sshd;
    std::string error;
    if (!sshd.Start(&error, {"Ciphers aes128-ctr", "MACs hmac-sha2-256"})) {
        std::fprintf(stderr, "sshd: %s\n", error.c_str());
        return 1;
    }
    int relayPort = 0;
    CChildProcess relay;
    if (!StartRelay(relay, sshd.Port(), delayMs / 2, &relayPort)) {
        return 1;
    }

    CTempFolder dir("kavro-bench-sftp");
    WriteFile(dir.Path() + "/known_hosts", "kavro-bench " + sshd.HostPublicKey() + "\n");
    CTempFolder logDir("kavro-bench-log");
    g_strLogDir.Set(logDir.Path());
    CSftpAccount account;
    account.strUser = sshd.User();
    account.strHostFingerprint = sshd.Fingerprint();
    account.strPrivateKeyPath = sshd.PrivateKeyPath();
    account.strPrivateKey = ReadFile(sshd.PrivateKeyPath());
    SetSftpAccount(account);

    const std::string small = dir.Path() + "/small.bin";
    const std::string large = dir.Path() + "/large.bin";
    const size_t smallMib = mib < 16 ? mib : 16;
    if (!MakeFile(small, smallMib) || !MakeFile(large, mib)) {
        std::fprintf(stderr, "cannot write the test files in %s\n", dir.Path().c_str());
        return 1;
    }
    const int64_t largeSize = static_cast<int64_t>(mib) << 20;
    OursSeconds(sshd.Port(), small, sshd.UploadDir() + "/small.bin",
                static_cast<int64_t>(smallMib) << 20);
    const long rssSmall = PeakRssKiB();

    // Repetitions interleaved: each round uploads with both clients on each path, the client
    // that goes first alternating from round to round, so that a slow spell of the machine
    // falls on both alike. The figures are the medians of the rounds.
    std::vector<double> ours[2];
    std::vector<double> theirs[2];
    for (int r = 0; r < rounds; ++r) {
        for (int path = 0; path < (delayMs > 0 ? 2 : 1); ++path) {
            const int port = path == 0 ? sshd.Port() : relayPort;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (r % 2 == 0)) {
                    ours[path].push_back(
                        OursSeconds(port, large, sshd.UploadDir() + "/ours.bin", largeSize));
                } else {
                    theirs[path].push_back(OpenSshSeconds(sshd, port, dir.Path(), large,
                                                          sshd.UploadDir() + "/openssh.bin"));
                }
            }
        }
    }
    const long rssLarge = PeakRssKiB();
    relay.Stop();

    const double mb = static_cast<double>(largeSize) / 1e6;
    const double oursLoop = Median(ours[0]);
    const double theirsLoop = Median(theirs[0]);
    std::printf("sftp: SFTPUploadData %zu MiB, loopback      %8.1f MB/s (median of %d)\n", mib,
                mb / oursLoop, rounds);
    std::printf("sftp: OpenSSH sftp   %zu MiB, loopback      %8.1f MB/s (median of %d)\n", mib,
                mb / theirsLoop, rounds);
    if (delayMs > 0) {
        std::printf("sftp: SFTPUploadData %zu MiB, +%d ms RTT     %8.1f MB/s (median of %d)\n", mib,
                    delayMs, mb / Median(ours[1]), rounds);
        std::printf("sftp: OpenSSH sftp   %zu MiB, +%d ms RTT     %8.1f MB/s (median of %d)\n", mib,
                    delayMs, mb / Median(theirs[1]), rounds);
    }
    std::printf("ratio  SFTPUploadData / OpenSSH sftp, loopback  %6.3f (goal: at least 1.0)\n",
                theirsLoop / oursLoop);
    if (delayMs > 0) {
        std::printf("ratio  SFTPUploadData / OpenSSH sftp, +%d ms    %6.3f (goal: at least 0.9)\n",
                    delayMs, Median(theirs[1]) / Median(ours[1]));
    }
    // The figures for the table of bench/run (bench/README.md).
    std::printf("figure\tupload %zu MiB, loopback\t%.1f\t%.1f\tMB/s\thigher\tOpenSSH sftp\t1.0\n",
                mib, mb / oursLoop, mb / theirsLoop);
    if (delayMs > 0) {
        std::printf(
            "figure\tupload %zu MiB, +%d ms RTT\t%.1f\t%.1f\tMB/s\thigher\tOpenSSH sftp\t0.9\n",
            mib, delayMs, mb / Median(ours[1]), mb / Median(theirs[1]));
    }
    std::printf(
        "memory: peak RSS after a %zu MiB upload %ld KiB, after %zu MiB uploads %ld KiB "
        "(ratio %.3f)\n",
        smallMib, rssSmall, mib, rssLarge,
        static_cast<double>(rssLarge) / static_cast<double>(rssSmall));
    return 0;
}
