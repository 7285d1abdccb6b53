/*
 * Runs a loopback TCP listener on one thread and gives every accepted connection a worker thread,
 * which calls the behaviour and then closes the descriptor. One byte written to a pipe is the stop
 * signal: nobody reads it, so the pipe stays readable and wakes the accept loop as well as each
 * behaviour blocked in WaitUntilClosedOrStopped. Stop joins the accept thread first, then the
 * workers, and closes the listener and the pipe last, because those threads poll them until they
 * end.
 */
#include "tests/protocol/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kavro::test {
namespace {

thread_local TestServer* t_current = nullptr;

int BindLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

int ClosedPort() {
    int port = 0;
    const int fd = BindLoopback(&port);
    ::close(fd);
    return port;
}

TestServer::TestServer(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {
    m_listenFd = BindLoopback(&m_port);
    ::listen(m_listenFd, 64);
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Started last, since Run polls the listener and the pipe from its first step.
    m_thread = std::thread([this] { Run(); });
}

TestServer::~TestServer() {
    Stop();
}

TestServer* TestServer::Current() {
    return t_current;
}

// May be called again, as the destructor does after an explicit Stop: by then the descriptors are
// -1 and no thread is joinable.
void TestServer::Stop() {
    if (m_stopPipe[1] >= 0) {
        const char c = 'x';
        (void)!::write(m_stopPipe[1], &c, 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // With the accept thread joined, no worker can be added any more, so one swap catches them all
    // and the joins run without the mutex.
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& w : workers) {
        w.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    for (int& fd : m_stopPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TestServer::Run() {
    while (true) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, 10000);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The stop signal wins over a waiting connection. Ten seconds without a new connection end
        // the loop too.
        if (n <= 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++m_connections;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, fd] {
            // Thread-local, so servers running side by side each see their own behaviours'
            // Current().
            t_current = this;
            m_behaviour(fd);
            ::close(fd);
        });
    }
}

std::string TestServer::ReadRequest(int fd, int idleMs, int maxMs) {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, idleMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A peer that keeps sending without such a pause is cut off by the deadline instead.
            break;  // idle: the request is complete
        }
        char buf[4096];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) {
            break;
        }
        data.append(buf, static_cast<size_t>(r));
    }
    return data;
}

void TestServer::WriteAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE. A
        // partial send advances the offset and the loop sends the rest.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

void TestServer::WaitUntilClosedOrStopped(int fd) {
    while (true) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, 15000);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        // Received bytes are discarded; they only show that the peer is still there.
        char buf[256];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) {
            return;
        }
    }
}

}  // namespace kavro::test
