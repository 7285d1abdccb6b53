// One work request on loopback, as the agent waits for it: CRequestProcess::Query (busy flag,
// encryption, exchange, decryption, reading) and CSocketProcess::SendAndRecv alone, against a
// bare connect/send/receive/close with the same request and reply bytes to the same listener.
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
#include <cstring>
#include <string>
#include <thread>

#include "engine/debug_log.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/request_process.h"
#include "protocol/server_env.h"
#include "protocol/socket_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSpacingMs = 1;

struct Wire {
    std::string request;
    std::string reply;
};

// The wire texts of a result-count request ("1016") and of its reply, under the bench key.
const Wire& Texts() {
    static const Wire wire = [] {
        kavro::engine::SetDebugToStderr(false);
        g_SrvEnv.SetProtocolKey("KavroBenchKey001", nullptr);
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

// Runs one measured exchange per iteration, each after the busy flag's spacing.
template <typename Exchange>
void Measure(benchmark::State& state, Exchange exchange) {
    Texts();
    g_SrvEnv.SetAddress("127.0.0.1");
    g_SrvEnv.SetPort(SharedListener().Port());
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
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(SharedListener().Port()));
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
        const std::string& request = Texts().request;
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        static char buf[49152];
        size_t got = 0;
        ssize_t n;
        while ((n = ::recv(fd, buf + got, sizeof buf - got, 0)) > 0) {
            got += static_cast<size_t>(n);
        }
        ::close(fd);
        return got == Texts().reply.size();
    });
}
BENCHMARK(BM_BareExchange)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
