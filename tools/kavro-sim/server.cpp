#include "tools/kavro-sim/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "tools/kavro-sim/connection.h"
#include "tools/kavro-sim/control.h"
#include "tools/kavro-sim/sim_log.h"

namespace kavro::sim {

namespace {

// A listening IPv4 socket on address:port; the bound port in *bound.
int Listen(const std::string& address, int port, int* bound, std::string* error) {
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        *error = "'" + address + "' is not a dotted IPv4 address";
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("cannot open a socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 128) != 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                 std::strerror(errno);
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *bound = ntohs(sa.sin_port);
    return fd;
}

std::string PeerText(const sockaddr_in& sa) {
    char text[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(sa.sin_port));
}

}  // namespace

SimServer::SimServer(ServerConfig config, SimState* state, FaultTable* faults, Journal* journal,
                     const CAESEncrypt* cipher, const CAESEncrypt* wrongCipher)
    : m_config(std::move(config)), m_context{&m_config, state,       faults, journal,
                                             cipher,    wrongCipher, -1} {}

SimServer::~SimServer() {
    Reap(true);
    for (int fd : {m_listenFd, m_controlFd, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool SimServer::Start(std::string* error) {
    if (::pipe2(m_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    m_context.stopFd = m_stopPipe[0];
    m_listenFd = Listen(m_config.listenAddress, m_config.port, &m_nPort, error);
    if (m_listenFd < 0) {
        return false;
    }
    if (m_config.controlPort >= 0) {
        // The control port gives anyone who reaches it power over the simulator: loopback only.
        m_controlFd = Listen("127.0.0.1", m_config.controlPort, &m_nControlPort, error);
        if (m_controlFd < 0) {
            return false;
        }
    }
    return true;
}

void SimServer::RequestStop() {
    // Never drained: once written, the pipe stays readable and wakes every waiting thread.
    const char byte = 'x';
    [[maybe_unused]] const ssize_t n = ::write(m_stopPipe[1], &byte, 1);
}

void SimServer::Accept(int listenFd, bool control) {
    struct sockaddr_in sa {};
    socklen_t len = sizeof sa;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
            SimLog("accept failed: %s", std::strerror(errno));
        }
        return;
    }
    const std::string peer = PeerText(sa);
    if (m_workers.size() >= static_cast<size_t>(m_config.maxConnections)) {
        SimLog("connection from %s refused: %d connections are being served", peer.c_str(),
               m_config.maxConnections);
        ::close(fd);
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    const ServeContext ctx = m_context;
    SimServer* self = this;
    try {
        std::thread thread([fd, peer, ctx, control, done, self] {
            if (control) {
                ServeControl(fd, peer, ctx, [self] { self->RequestStop(); });
            } else {
                ServeConnection(fd, peer, ctx);
            }
            done->store(true);
        });
        m_workers.push_back({std::move(thread), done});
    } catch (const std::system_error& e) {
        SimLog("connection from %s refused: no thread (%s)", peer.c_str(), e.what());
        ::close(fd);
    }
}

void SimServer::Reap(bool all) {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void SimServer::Run() {
    while (true) {
        struct pollfd p[3] = {
            {m_stopPipe[0], POLLIN, 0}, {m_listenFd, POLLIN, 0}, {m_controlFd, POLLIN, 0}};
        const nfds_t count = m_controlFd >= 0 ? 3 : 2;
        const int n = ::poll(p, count, 200);
        if (n < 0 && errno != EINTR) {
            SimLog("poll failed: %s", std::strerror(errno));
            break;
        }
        if (n > 0 && p[0].revents != 0) {
            break;
        }
        if (n > 0 && p[1].revents != 0) {
            Accept(m_listenFd, false);
        }
        if (n > 0 && count == 3 && p[2].revents != 0) {
            Accept(m_controlFd, true);
        }
        Reap(false);
    }
    RequestStop();  // make sure every connection thread sees the stop
    Reap(true);
}

}  // namespace kavro::sim
