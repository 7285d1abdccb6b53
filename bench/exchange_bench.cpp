// One work request on loopback, as the agent waits for it: CRequestProcess::Query (busy flag,
// encryption, exchange, decryption, reading) and CSocketProcess::SendAndRecv alone, against a
// bare connect/send/receive/close with the same request and reply bytes to the same listener.
//
// The same request to kavro-sim (in this process, port 0, its log lines to /dev/null), as the
// console sends it: Query with the day's log written (six lines a request) and with the log
// off (no log folder yet), against a bare exchange of the same bytes with the simulator.
//
// Every iteration starts after the busy flag's spacing has passed, outside the measured time,
// so the figures are the caller's latency: the spacing is what the server sees between two
// exchanges, not what the agent waits for (a test checks the spacing itself). The spacing is
// shortened to 1 ms here: a longer pause between iterations only lets other processes evict
// the caches, which weighs on the longer code path and blurs the comparison.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/debug_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "protocol/server_env.h"
#include "protocol/socket_process.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/server.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/sim_log.h"
#include "tools/kavro-sim/sim_options.h"
#include "tools/kavro-sim/sim_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpacingMs = 1;
constexpr const char* kBenchKey = "KavroBenchKey001";

struct Wire {
    std::string request;
    std::string reply;
};

// The wire texts of a result-count request ("1016") and of its reply, under the bench key.
const Wire& Texts() {
    static const Wire wire = [] {
        kavro::engine::SetDebugToStderr(false);
        g_SrvEnv.SetProtocolKey(kBenchKey, nullptr);
        g_strUserID.Set("agent01");
        g_strSVCID.Set("svc01");
        g_strAgentNm.Set("kim");
        g_strToken.Set("TOKEN42");
        TimeLimits().nBusyReleaseSleepMs = kSpacingMs;
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
        return Wire{req.SerializeResult(), g_SrvEnv.Cipher().Encrypt("0000&ok&17")};
    }();
    return wire;
}

// Reads exactly the request's length, answers and closes: every client sees the same peer.
class Listener {
  public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 128);
        m_thread = std::thread([this] { Run(); });
    }
    ~Listener() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }

  private:
    void Run() {
        const Wire& wire = Texts();
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) {
                continue;
            }
            char buf[1024];
            size_t got = 0;
            while (got < wire.request.size()) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                got += static_cast<size_t>(n);
            }
            ::send(c, wire.reply.data(), wire.reply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Listener& SharedListener() {
    static Listener listener;
    return listener;
}

// kavro-sim serving in this process with the bench key, and a session of the demo agent on it
// (the token its requests carry).
class SimPeer {
  public:
    SimPeer() {
        Texts();
        kavro::sim::SetSimLogFile(std::fopen("/dev/null", "w"));  // as in use, a line a request
        kavro::sim::SimData data;
        std::string error;
        if (!kavro::sim::LoadDataFile(kavro::sim::DefaultDataFile(), &data, &error)) {
            Die(error);
        }
        m_cipher.Initialize(kBenchKey);
        m_wrongCipher.Initialize("Other-Key-987654");
        m_state = std::make_unique<kavro::sim::SimState>(std::move(data), "");
        kavro::sim::ServerConfig config;
        config.port = 0;
        config.workers = 2;
        m_server = std::make_unique<kavro::sim::SimServer>(
            config, m_state.get(), &m_faults, &m_journal, &m_cipher, &m_wrongCipher, &m_blocks);
        if (!m_server->Start(&error)) {
            Die(error);
        }
        m_thread = std::thread([this] { m_server->Run(); });
        g_SrvEnv.SetAddress("127.0.0.1");
        g_SrvEnv.SetPort(m_server->Port());
        CLoginProcess login;
        login.m_LoginInfo.m_strUserID = "agent01";
        login.m_LoginInfo.m_strSvcID = "svc01";
        login.m_LoginInfo.m_strAgentNm = "김상담";
        login.m_LoginInfo.m_strPhoneNumber = "01012345678";
        login.m_LoginInfo.m_strPassword = "demo0101";
        login.m_LoginInfo.m_strIgnore = "Ignore";
        if (!login.Query(true) || login.m_strResult != "0000") {
            Die("the demo login was refused: " + login.m_strResult + " " + login.m_strError);
        }
        m_strToken = login.m_strToken;
    }
    ~SimPeer() {
        m_server->RequestStop();
        m_thread.join();
    }
    int Port() const { return m_server->Port(); }
    // The session of the demo agent, for the requests to the simulator.
    void UseSession() const {
        g_strUserID.Set("agent01");
        g_strSVCID.Set("svc01");
        g_strAgentNm.Set("김상담");
        g_strToken.Set(m_strToken);
    }

  private:
    [[noreturn]] static void Die(const std::string& why) {
        std::fprintf(stderr, "exchange_bench: kavro-sim: %s\n", why.c_str());
        std::exit(1);
    }
    CAESEncrypt m_cipher;
    CAESEncrypt m_wrongCipher;
    const kavro::sim::BlockCipher m_blocks{kBenchKey};
    kavro::sim::FaultTable m_faults;
    kavro::sim::Journal m_journal;
    std::unique_ptr<kavro::sim::SimState> m_state;
    std::unique_ptr<kavro::sim::SimServer> m_server;
    std::thread m_thread;
    std::string m_strToken;
};

SimPeer& SharedSim() {
    static SimPeer sim;
    return sim;
}

// The session of the canned listener's texts.
void UseListenerSession() {
    g_strUserID.Set("agent01");
    g_strSVCID.Set("svc01");
    g_strAgentNm.Set("kim");
    g_strToken.Set("TOKEN42");
}

// A folder for the day's log of the benchmarks that write it, under the system's temporary
// folder (as a phone's app storage, a local file system).
const std::string& LogFolder() {
    static const std::string folder = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "kavro-bench-log-XXXXXX");
        if (::mkdtemp(dir.data()) == nullptr) {
            std::perror("exchange_bench: log folder");
            std::exit(1);
        }
        g_strPhoneNumber.Set("01099998888");
        std::atexit([] { std::filesystem::remove_all(LogFolder()); });
        return dir;
    }();
    return folder;
}

// Connects to the port, sends request, reads to the end; the bytes of the reply, -1 when the
// connection failed.
long BareExchange(int port, const std::string& request) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    static char buf[49152];
    size_t got = 0;
    ssize_t n;
    while ((n = ::recv(fd, buf + got, sizeof buf - got, 0)) > 0) {
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<long>(got);
}

// Runs one measured exchange per iteration against port, each after the busy flag's spacing.
template <typename Exchange>
void MeasureAt(benchmark::State& state, int port, Exchange exchange) {
    g_SrvEnv.SetAddress("127.0.0.1");
    g_SrvEnv.SetPort(port);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(kSpacingMs * 1000 + 100));
        const auto start = Clock::now();
        const bool ok = exchange();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}

// The same, against the canned listener with its session.
template <typename Exchange>
void Measure(benchmark::State& state, Exchange exchange) {
    Texts();
    UseListenerSession();
    g_strLogDir.Set("");
    MeasureAt(state, SharedListener().Port(), exchange);
}

void BM_Query(benchmark::State& state) {
    Measure(state, [] {
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
        return req.Query() && req.ReplyValue() == "17";
    });
}
BENCHMARK(BM_Query)->UseManualTime();

void BM_SendAndRecv(benchmark::State& state) {
    Measure(state, [] {
        CSocketProcess sp;
        std::string reply;
        return sp.SendAndRecv(reply, Texts().request) && reply == Texts().reply;
    });
}
BENCHMARK(BM_SendAndRecv)->UseManualTime();

void BM_BareExchange(benchmark::State& state) {
    Measure(state, [] {
        return BareExchange(SharedListener().Port(), Texts().request) ==
               static_cast<long>(Texts().reply.size());
    });
}
BENCHMARK(BM_BareExchange)->UseManualTime();

// A result-count request ("1016") to kavro-sim through Query, the day's log written or not.
void SimQuery(benchmark::State& state, bool logged) {
    const SimPeer& sim = SharedSim();
    sim.UseSession();
    g_strLogDir.Set(logged ? LogFolder() : "");
    MeasureAt(state, sim.Port(), [] {
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
        return req.Query() && req.m_strResult == "0000";
    });
    g_strLogDir.Set("");
}

void BM_SimQueryLogOn(benchmark::State& state) {
    SimQuery(state, true);
}
BENCHMARK(BM_SimQueryLogOn)->UseManualTime();

void BM_SimQueryLogOff(benchmark::State& state) {
    SimQuery(state, false);
}
BENCHMARK(BM_SimQueryLogOff)->UseManualTime();

// The bytes Query sends, exchanged bare with kavro-sim: the peer of both.
void BM_SimBareExchange(benchmark::State& state) {
    const SimPeer& sim = SharedSim();
    sim.UseSession();
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
    const std::string request = req.SerializeResult();
    MeasureAt(state, sim.Port(), [&] { return BareExchange(sim.Port(), request) > 32; });
}
BENCHMARK(BM_SimBareExchange)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
