// One request/reply exchange on loopback through CSocketProcess::SendAndRecv, against a bare
// connect/send/receive/close to the same listener with the same request and reply.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "engine/debug_log.h"
#include "protocol/server_env.h"
#include "protocol/socket_process.h"

namespace {

const std::string kRequest = "1003&" + std::string(64, 'A');
const std::string kReply(96, 'B');

// Reads exactly the request's length, answers and closes: both clients see the same peer.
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
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) {
                continue;
            }
            char buf[256];
            size_t got = 0;
            while (got < kRequest.size()) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                got += static_cast<size_t>(n);
            }
            ::send(c, kReply.data(), kReply.size(), MSG_NOSIGNAL);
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

void BM_SendAndRecv(benchmark::State& state) {
    kavro::engine::SetDebugToStderr(false);
    g_SrvEnv.SetAddress("127.0.0.1");
    g_SrvEnv.SetPort(SharedListener().Port());
    for (auto _ : state) {
        CSocketProcess sp;
        std::string reply;
        if (!sp.SendAndRecv(reply, kRequest) || reply.size() != kReply.size()) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_SendAndRecv)->UseRealTime();

void BM_BareExchange(benchmark::State& state) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(SharedListener().Port()));
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            state.SkipWithError("connect failed");
            ::close(fd);
            break;
        }
        ::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL);
        char buf[49152];
        size_t got = 0;
        ssize_t n;
        while ((n = ::recv(fd, buf + got, sizeof buf - got, 0)) > 0) {
            got += static_cast<size_t>(n);
        }
        ::close(fd);
        if (got != kReply.size()) {
            state.SkipWithError("short reply");
            break;
        }
    }
}
BENCHMARK(BM_BareExchange)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
