// kavro-sim under load and under abuse, measured in one run:
//  - requests per second and the 99th percentile of a request's time (connect to close) at
//    1, 8, 64 and 256 clients (one request per connection, as the console sends them), beside
//    a minimal epoll server as the peer: as many worker threads as the simulator, each with its
//    own listening socket (SO_REUSEPORT) and event loop, accepting non-blocking, doing the same
//    framing (RequestFramer) and cipher work and answering a canned reply of the same size,
//    with no timers, caps, journal or log; medians of interleaved rounds;
//  - with 1000 idle and 100 slowloris connections held open (each reopened as soon as the
//    simulator closes it), how many of 35 normal requests are answered, and how fast.
// The simulator runs in this process on port 0; its log lines go to /dev/null.
#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/framing.h"
#include "tools/kavro-sim/server.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/sim_options.h"
#include "tools/kavro-sim/sim_state.h"

using namespace kavro::sim;
using Clock = std::chrono::steady_clock;

namespace {

// The simulator, the requests and the peer all use this key, which lets the same encrypted request
// be sent to both servers.
const std::string kKey = "Bench-Key-012345";

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Returns a blocking, connected loopback socket that the caller must close, or -1 if the socket or
// the connection fails.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One exchange as the console makes it; the reply's hexadecimal text, empty on failure.
std::string Exchange(int port, const std::string& wire) {
    // The reply carries no length that is checked here: its end is the server closing the
    // connection, so a server that kept it open would block this call. A request that send() does
    // not accept whole is treated as a failure and nothing is read.
    const int fd = Connect(port);
    if (fd < 0) {
        return {};
    }
    std::string reply;
    if (::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size())) {
        char buffer[16384];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return reply;
}

struct LoadResult {
    double perSecond = 0;  // requests answered with the expected reply, per second
    double p99Us = 0;      // 99th percentile of a request's time, connect to close
    double cpuUs = 0;      // processor time of the server's threads per request answered
    long failed = 0;
};

// Processor seconds used so far by this process's threads named `name` (the server's workers;
// the simulator's first loop runs on the thread that called Run, named after the program).
double ThreadCpuSeconds(const char* name, const char* alsoName = nullptr) {
    static const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double seconds = 0;
    DIR* dir = ::opendir("/proc/self/task");
    while (struct dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        char comm[64] = "";
        if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
            if (std::fgets(comm, sizeof comm, f) == nullptr) {
                comm[0] = '\0';
            }
            std::fclose(f);
        }
        comm[std::strcspn(comm, "\n")] = '\0';
        if (std::strcmp(comm, name) != 0 &&
            (alsoName == nullptr || std::strcmp(comm, alsoName) != 0)) {
            continue;
        }
        if (FILE* f = std::fopen((base + "/stat").c_str(), "r")) {
            char line[1024] = "";
            if (std::fgets(line, sizeof line, f) != nullptr) {
                const char* rest = std::strrchr(line, ')');
                unsigned long utime = 0;
                unsigned long stime = 0;
                if (rest != nullptr &&
                    std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                &utime, &stime) == 2) {
                    seconds += static_cast<double>(utime + stime) / tick;
                }
            }
            std::fclose(f);
        }
    }
    if (dir != nullptr) {
        ::closedir(dir);
    }
    return seconds;
}

// Requests per second answered with `expected` when `clients` requests are kept in flight at
// all times, each on a connection of its own (connect, send, read to the end, close), by a few
// client threads with an event loop each: the clients cost little, so the server is measured.
LoadResult Throughput(int port, const std::string& wire, const std::string& expected, int clients,
                      double seconds) {
    constexpr int kThreads = 8;
    std::atomic<long> ok{0};
    std::atomic<long> bad{0};
    std::atomic<bool> stop{false};
    std::mutex latencyMutex;
    std::vector<double> latencies;  // guarded by latencyMutex
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int t = 0; t < kThreads; ++t) {
        const int slots = clients / kThreads + (t < clients % kThreads ? 1 : 0);
        threads.emplace_back([&, slots] {
            ::pthread_setname_np(::pthread_self(), "bench-client");
            struct Slot {
                int fd = -1;
                bool sent = false;
                std::string reply;
                Clock::time_point opened;
            };
            std::vector<double> mine;
            const int ep = ::epoll_create1(EPOLL_CLOEXEC);
            std::vector<Slot> slot(static_cast<size_t>(slots));
            long good = 0;
            long wrong = 0;
            auto open = [&](size_t i) {
                Slot& s = slot[i];
                s = Slot{};
                s.opened = Clock::now();
                s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 &&
                    errno != EINPROGRESS) {
                    ++wrong;
                }
                struct epoll_event e {};
                e.events = EPOLLOUT;
                e.data.u64 = i;
                ::epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &e);
            };
            auto finish = [&](size_t i, bool success) {
                ::close(slot[i].fd);  // also leaves the epoll set
                (success ? good : wrong)++;
                if (success) {
                    mine.push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - slot[i].opened)
                            .count());
                }
                if (!stop.load(std::memory_order_relaxed)) {
                    open(i);
                } else {
                    slot[i].fd = -1;
                }
            };
            for (size_t i = 0; i < slot.size(); ++i) {
                open(i);
            }
            size_t live = slot.size();
            struct epoll_event events[64];
            while (live > 0) {
                const int n = ::epoll_wait(ep, events, 64, 100);
                for (int k = 0; k < n; ++k) {
                    const size_t i = events[k].data.u64;
                    Slot& s = slot[i];
                    if (!s.sent) {
                        int err = 0;
                        socklen_t len = sizeof err;
                        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
                        if (err != 0 || ::send(s.fd, wire.data(), wire.size(), MSG_NOSIGNAL) !=
                                            static_cast<ssize_t>(wire.size())) {
                            finish(i, false);
                            continue;
                        }
                        s.sent = true;
                        struct epoll_event e {};
                        e.events = EPOLLIN;
                        e.data.u64 = i;
                        ::epoll_ctl(ep, EPOLL_CTL_MOD, s.fd, &e);
                        continue;
                    }
                    char buffer[16384];
                    ssize_t got;
                    while ((got = ::recv(s.fd, buffer, sizeof buffer, 0)) > 0) {
                        s.reply.append(buffer, static_cast<size_t>(got));
                    }
                    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        finish(i, got == 0 && s.reply == expected);
                    }
                }
                if (stop.load(std::memory_order_relaxed)) {
                    live = 0;
                    for (const Slot& s : slot) {
                        live += s.fd >= 0 ? 1 : 0;
                    }
                }
            }
            ::close(ep);
            ok += good;
            bad += wrong;
            std::lock_guard<std::mutex> lock(latencyMutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    LoadResult result;
    result.failed = bad.load();
    result.perSecond = static_cast<double>(ok.load()) / elapsed;
    if (!latencies.empty()) {
        const size_t at = latencies.size() * 99 / 100;
        std::nth_element(latencies.begin(), latencies.begin() + static_cast<long>(at),
                         latencies.end());
        result.p99Us = latencies[at];
    }
    return result;
}

// The peer: a minimal epoll server. Each worker has its own listening socket on the port
// (SO_REUSEPORT) and its own level-triggered epoll set; it accepts non-blocking, reads what has
// come, frames the request block by block as the simulator does, and answers a complete one
// with the canned reply encrypted, then ends the connection (FIN, close).
class EpollPeer {
  public:
    EpollPeer(std::string replyPlain, int workers, const BlockCipher* blocks)
        : m_replyPlain(std::move(replyPlain)), m_pBlocks(blocks) {
        m_cipher.Initialize(kKey);
        for (int i = 0; i < workers; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
            struct sockaddr_in sa {};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(static_cast<uint16_t>(m_nPort));
            socklen_t len = sizeof sa;
            if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
                ::listen(fd, 1024) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
                std::perror("epoll peer");
                std::exit(1);
            }
            m_nPort = ntohs(sa.sin_port);
            m_listeners.push_back(fd);
        }
        for (int fd : m_listeners) {
            m_workers.emplace_back([this, fd] {
                ::pthread_setname_np(::pthread_self(), "epoll-peer");  // apart in perf and top
                Serve(fd);
            });
        }
    }
    ~EpollPeer() {
        m_bStop = true;
        for (std::thread& t : m_workers) {
            t.join();
        }
        for (int fd : m_listeners) {
            ::close(fd);
        }
    }
    int Port() const { return m_nPort; }

  private:
    static constexpr uint64_t kListenerTag = ~0ull;  // the other entries are connections' fds
    struct Conn {
        explicit Conn(const BlockCipher* blocks) : framer(blocks) {}
        RequestFramer framer;
    };

    void Serve(int listenFd) {
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        struct epoll_event e {};
        e.events = EPOLLIN;
        e.data.u64 = kListenerTag;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &e);
        std::unordered_map<int, std::unique_ptr<Conn>> conns;
        struct epoll_event events[64];
        while (!m_bStop.load(std::memory_order_relaxed)) {
            const int n = ::epoll_wait(ep, events, 64, 100);
            for (int k = 0; k < n; ++k) {
                if (events[k].data.u64 == kListenerTag) {
                    const int fd =
                        ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0) {
                        continue;
                    }
                    auto conn = std::make_unique<Conn>(m_pBlocks);
                    if (!ReadAndAnswer(fd, *conn)) {
                        struct epoll_event ce {};
                        ce.events = EPOLLIN;
                        ce.data.u64 = static_cast<uint64_t>(fd);
                        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ce);
                        conns.emplace(fd, std::move(conn));
                    }
                    continue;
                }
                const int fd = static_cast<int>(events[k].data.u64);
                auto it = conns.find(fd);
                if (it != conns.end() && ReadAndAnswer(fd, *it->second)) {
                    conns.erase(it);  // closed, which also left the epoll set
                }
            }
        }
        for (auto& [fd, conn] : conns) {
            ::close(fd);
        }
        ::close(ep);
    }

    // Reads what is there; true when the connection was answered (or failed) and closed.
    bool ReadAndAnswer(int fd, Conn& conn) {
        char buffer[16384];
        while (true) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return false;
            }
            if (n <= 0) {
                ::close(fd);
                return true;
            }
            const FrameState state =
                conn.framer.Append(std::string_view(buffer, static_cast<size_t>(n)));
            if (state == FrameState::kNeedMore) {
                continue;
            }
            if (state == FrameState::kComplete) {
                const std::string hex = m_cipher.Encrypt(m_replyPlain);
                [[maybe_unused]] const ssize_t w = ::send(fd, hex.data(), hex.size(), MSG_NOSIGNAL);
            }
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
            return true;
        }
    }

    const std::string m_replyPlain;
    const BlockCipher* m_pBlocks;
    CAESEncrypt m_cipher;  // Encrypt is const and thread-safe (a context per thread)
    int m_nPort = 0;
    std::vector<int> m_listeners;
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_workers;
};

// Holds idle and slowloris connections open, reopening each one the simulator closes.
class Abuse {
  public:
    Abuse(int port, int idle, int slow)
        : m_nPort(port), m_fds(static_cast<size_t>(idle + slow), -1) {
        // The idle connections take the first `idle` places and the slow ones the rest: with 1000
        // and 100, places 1000 to 1099 are slow. The count must be set before the thread starts,
        // because Loop reads it.
        m_nIdle = idle;
        m_thread = std::thread([this] { Loop(); });
    }
    // The descriptors belong to the thread while it runs, so they are closed only after the join.
    ~Abuse() {
        m_bStop = true;
        m_thread.join();
        for (int fd : m_fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // Counts each attempt to connect, including the first one for each place and those that fail.
    // With 1100 places and no connection closed by the simulator, the result is 1100, not 0.
    long Reopened() const { return m_nReopened.load(); }

  private:
    void Loop() {
        // These 4101 characters go out one at a time, four per second, so a slow connection would
        // need about 1025 s to send them all. The index wraps around if one ever gets that far.
        const std::string slowText = "1001&" + std::string(4096, 'A');
        std::vector<size_t> sent(m_fds.size(), 0);
        auto nextDrip = Clock::now();
        while (!m_bStop) {
            for (size_t i = 0; i < m_fds.size(); ++i) {
                // A place holds -1 at the start, after a close and after a failed connect, so each
                // pass retries it. Its text starts again from the first character, as the server
                // sees a new connection.
                if (m_fds[i] < 0) {
                    m_fds[i] = Connect(m_nPort);
                    sent[i] = 0;
                    m_nReopened.fetch_add(1);
                }
            }
            if (Clock::now() >= nextDrip) {
                for (size_t i = static_cast<size_t>(m_nIdle); i < m_fds.size(); ++i) {
                    if (m_fds[i] >= 0 && ::send(m_fds[i], &slowText[sent[i]++ % slowText.size()], 1,
                                                MSG_NOSIGNAL) != 1) {
                        ::close(m_fds[i]);
                        m_fds[i] = -1;
                    }
                }
                // Advancing from the planned time and not from now keeps the average pace: if a
                // pass runs late, the following ones catch up.
                nextDrip += std::chrono::milliseconds(250);
            }
            std::vector<struct pollfd> p;
            // Places without a connection are passed on as -1, which poll() ignores. That keeps
            // the positions in `p` and `m_fds` the same, as the loop below relies on.
            for (int fd : m_fds) {
                p.push_back({fd, POLLIN, 0});
            }
            ::poll(p.data(), p.size(), 50);
            for (size_t i = 0; i < p.size(); ++i) {
                if (p[i].fd >= 0 && (p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    char scratch[4096];
                    // Data from the simulator is read and thrown away. A result of zero or less
                    // after such an event means that the connection is over, and the next pass
                    // opens a new one in its place.
                    if (::recv(p[i].fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) {
                        ::close(m_fds[i]);
                        m_fds[i] = -1;
                    }
                }
            }
        }
    }

    const int m_nPort;
    int m_nIdle = 0;
    std::vector<int> m_fds;  // owned by m_thread
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nReopened{0};
    std::thread m_thread;
};

}  // namespace

// sim_bench [WORKERS]: the simulator's worker count (default: its own choice).
int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    SimData data;
    std::string error;
    if (!LoadDataFile(DefaultDataFile(), &data, &error)) {
        std::fprintf(stderr, "sim_bench: %s\n", error.c_str());
        return 1;
    }
    CAESEncrypt cipher;
    CAESEncrypt wrongCipher;
    cipher.Initialize(kKey);
    wrongCipher.Initialize("Other-Key-987654");
    const BlockCipher blocks(kKey);
    SimState state(std::move(data), "");
    FaultTable faults;
    Journal journal;
    ServerConfig config;
    config.port = 0;
    config.workers = argc > 1 ? std::atoi(argv[1]) : 0;
    SimServer server(config, &state, &faults, &journal, &cipher, &wrongCipher, &blocks);
    // The simulator logs a line per request, as it does in use, into /dev/null.
    const int savedErr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(devNull, STDERR_FILENO);
    if (!server.Start(&error)) {
        ::dup2(savedErr, STDERR_FILENO);
        std::fprintf(stderr, "sim_bench: %s\n", error.c_str());
        return 1;
    }
    std::thread serving([&] {
        ::pthread_setname_np(::pthread_self(), "kavro-sim-work");  // its first loop
        server.Run();
    });
    const int port = server.Port();

    const std::string login =
        "1001&" + cipher.Encrypt("0000&agent01&svc01&김상담&01012345678&demo0101&Ignore&");
    const std::string loginReply = cipher.Decrypt(Exchange(port, login));
    std::vector<std::string> fields;
    for (size_t at = 0, amp; (amp = loginReply.find('&', at)) != std::string::npos; at = amp + 1) {
        fields.push_back(loginReply.substr(at, amp - at));
    }
    if (fields.size() < 3 || fields[0] != "0000") {
        ::dup2(savedErr, STDERR_FILENO);
        std::fprintf(stderr, "sim_bench: the demo login was refused: %s\n", loginReply.c_str());
        return 1;
    }
    const std::string request =
        "1017&" + cipher.Encrypt("0000&agent01svc01김상담&" + fields[2] + "&");
    const std::string replyHex = Exchange(port, request);
    const std::string replyPlain = cipher.Decrypt(replyHex);

    // Interleaved rounds, the order of the two servers alternating: the machine is shared.
    const int workers = server.Workers();
    constexpr int kRounds = 5;
    constexpr double kSeconds = 1.0;
    bool loadGoal = true;
    {
        EpollPeer peerServer(replyPlain, workers, &blocks);
        std::printf(
            "sim: requests/s and p99 of a request (connect to close), kavro-sim and a "
            "minimal epoll peer, %d workers each, median of %d interleaved rounds of "
            "%.0f s\n",
            workers, kRounds, kSeconds);
        for (const int clients : {1, 8, 64, 256}) {
            std::vector<double> simRate, peerRate, simP99, peerP99, simCpu, peerCpu;
            long failed = 0;
            for (int round = 0; round < kRounds; ++round) {
                for (int turn = 0; turn < 2; ++turn) {
                    const bool simTurn = (round + turn) % 2 == 0;
                    const char* threads = simTurn ? "kavro-sim-work" : "epoll-peer";
                    const double cpu0 = ThreadCpuSeconds(threads);
                    const LoadResult r = Throughput(simTurn ? port : peerServer.Port(), request,
                                                    replyHex, clients, kSeconds);
                    const double cpu = ThreadCpuSeconds(threads) - cpu0;
                    (simTurn ? simRate : peerRate).push_back(r.perSecond);
                    (simTurn ? simP99 : peerP99).push_back(r.p99Us);
                    (simTurn ? simCpu : peerCpu)
                        .push_back(1e6 * cpu / std::max(1.0, r.perSecond * kSeconds));
                    failed += r.failed;
                }
            }
            const double rate = Median(simRate) / Median(peerRate);
            const double p99 = Median(simP99) / Median(peerP99);
            const bool met = rate >= 0.95 && p99 <= 1.1;
            loadGoal = loadGoal && met;
            std::printf(
                "sim: %3d clients  kavro-sim %7.0f/s p99 %6.0f us cpu %5.1f us/req   "
                "epoll peer %7.0f/s p99 %6.0f us cpu %5.1f us/req   ratio %.3f, p99 "
                "ratio %.3f (goal >= 0.95, <= 1.1: %s)%s\n",
                clients, Median(simRate), Median(simP99), Median(simCpu), Median(peerRate),
                Median(peerP99), Median(peerCpu), rate, p99, met ? "met" : "NOT met",
                failed > 0 ? (" " + std::to_string(failed) + " failed").c_str() : "");
            std::fflush(stdout);
        }
    }

    // Reading one long request that arrives in 64-byte pieces: the simulator's reader decrypts
    // each block once; the peer (the framing as it was) classifies everything so far again on
    // every piece.
    {
        const std::string half(CAESEncrypt::kMaxPlain - 16, 'x');
        const std::string longWire =
            "1014&" + cipher.Encrypt("0000&agent01svc01김상담&T&" + half.substr(0, 20000));
        auto cpu = [] {
            return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        };
        const double t0 = cpu();
        RequestFramer framer(&blocks);
        for (size_t at = 0; at < longWire.size(); at += 64) {
            framer.Append(std::string_view(longWire).substr(at, 64));
        }
        const double t1 = cpu();
        std::string sofar;
        for (size_t at = 0; at < longWire.size(); at += 64) {
            sofar += longWire.substr(at, 64);
            (void)EvaluateFrame(sofar, cipher, false);
        }
        const double t2 = cpu();
        std::printf(
            "sim: a %zu-byte request in 64-byte pieces: read block by block %.0f us, re-read "
            "whole on every piece %.0f us (ratio %.4f)\n",
            longWire.size(), (t1 - t0) * 1e6, (t2 - t1) * 1e6, (t1 - t0) / (t2 - t1));
        std::fflush(stdout);
    }

    constexpr int kIdle = 1000;
    constexpr int kSlow = 100;
    constexpr int kNormal = 35;
    int answered = 0;
    int inTime = 0;
    double slowest = 0;
    long reopened = 0;
    {
        Abuse abuse(port, kIdle, kSlow);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the abuse build up
        CAESEncrypt check;
        check.Initialize(kKey);
        for (int i = 0; i < kNormal; ++i) {
            const auto t0 = Clock::now();
            const std::string reply = Exchange(port, request);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            bool good = false;
            try {
                good = !reply.empty() && check.Decrypt(reply).compare(0, 5, "0000&") == 0;
            } catch (const CAESException&) {
            }
            answered += good ? 1 : 0;
            inTime += good && s <= 1.0 ? 1 : 0;
            slowest = std::max(slowest, s);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        reopened = abuse.Reopened();
    }
    std::printf(
        "sim: with %d idle and %d slowloris connections held open: %d of %d answered, %d "
        "within 1 s, slowest %.3f s (goal: %d of %d within 1 s; %ld abusive connections "
        "opened)\n",
        kIdle, kSlow, answered, kNormal, inTime, slowest, kNormal, kNormal, reopened);
    server.RequestStop();
    serving.join();
    ::dup2(savedErr, STDERR_FILENO);
    return loadGoal && inTime == kNormal ? 0 : 3;
}
