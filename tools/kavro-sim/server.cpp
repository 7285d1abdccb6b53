#include "tools/kavro-sim/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "tools/kavro-sim/admission.h"
#include "tools/kavro-sim/asio_headers.h"
#include "tools/kavro-sim/connection.h"
#include "tools/kavro-sim/control.h"
#include "tools/kavro-sim/first_byte_watch.h"
#include "tools/kavro-sim/sim_log.h"

namespace kavro::sim {

namespace {

using asio::ip::tcp;

// Open files kept apart from connections (log, journal, data, the loop's own descriptors).
constexpr long kSpareFiles = 64;

// A listening IPv4 socket on address:port, non-blocking; the bound port in *bound. With shared,
// further sockets of this process may listen on the same port (SO_REUSEPORT), each taking its
// own share of the connections; false in *shared when the system refuses that.
int Listen(const std::string& address, int port, bool* shared, int* bound, std::string* error) {
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        *error = "'" + address + "' is not a dotted IPv4 address";
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = std::string("cannot open a socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (shared != nullptr && *shared &&
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0) {
        *shared = false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 1024) != 0) {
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

// True when nobody listens on address:port: a socket that does not share the port binds there.
// A listener that shares the port (another simulator) would otherwise let this one join it,
// and the two would split the clients between them.
bool PortFree(const std::string& address, int port, std::string* error) {
    int bound = 0;
    const int probe = Listen(address, port, nullptr, &bound, error);
    if (probe < 0) {
        return false;
    }
    ::close(probe);
    return true;
}

// The event loops, their listeners and their workers: lives for one Run. Each worker runs an
// event loop of its own and accepts on its own listening socket, so a connection is accepted,
// served and closed by one thread (no hand-over between threads on the hot path), and no other
// loop wakes for it. The first loop also serves the control port and the stop pipe.
class Loop {
  public:
    Loop(const ServeContext& ctx, LogLimiter* refusedLog, std::function<void()> requestStop,
         int workers)
        : m_ctx(ctx), m_refusedLog(refusedLog), m_requestStop(std::move(requestStop)) {
        for (int i = 0; i < workers; ++i) {
            m_contexts.push_back(std::make_unique<asio::io_context>(1));
            m_guards.push_back(asio::make_work_guard(*m_contexts.back()));
        }
        for (auto& context : m_contexts) {
            m_listeners.push_back(std::make_unique<tcp::acceptor>(*context));
            m_watches.push_back(std::make_unique<FirstByteWatch>(*context));
        }
        m_control = std::make_unique<tcp::acceptor>(*m_contexts[0]);
        m_stop = std::make_unique<asio::posix::stream_descriptor>(*m_contexts[0]);
        m_flushTimer = std::make_unique<asio::steady_timer>(*m_contexts[0]);
    }

    ~Loop() {
        // The watches' timers go before their loops; the watches themselves stay until the
        // connections the loops still hold are gone.
        for (auto& watch : m_watches) {
            watch->Stop();
        }
    }

    // listenFds: one per loop, or a single one that the loops share (each waits on a copy).
    bool Adopt(const std::vector<int>& listenFds, int controlFd, int stopFd) {
        asio::error_code ec;
        for (size_t i = 0; i < m_listeners.size() && !ec; ++i) {
            const int fd = i < listenFds.size() ? listenFds[i] : ::dup(listenFds[0]);
            m_listeners[i]->assign(tcp::v4(), fd, ec);
        }
        if (!ec && controlFd >= 0) {
            m_control->assign(tcp::v4(), controlFd, ec);
        }
        if (!ec) {
            m_stop->assign(::dup(stopFd), ec);
        }
        if (ec) {
            SimLog("cannot start the event loop: %s", ec.message().c_str());
        }
        return !ec;
    }

    void Run() {
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            Accept(i);
        }
        if (m_control->is_open()) {
            AcceptControl();
        }
        m_stop->async_wait(asio::posix::stream_descriptor::wait_read,
                           [this](const asio::error_code&) { Shutdown(); });
        Flush();
        std::vector<std::thread> threads;
        for (size_t i = 1; i < m_contexts.size(); ++i) {
            threads.emplace_back([this, i] {
#if defined(__linux__)
                ::pthread_setname_np(::pthread_self(), "kavro-sim-work");  // for top and perf
#endif
                m_contexts[i]->run();
            });
        }
        m_contexts[0]->run();
        for (std::thread& t : threads) {
            t.join();
        }
        m_refusedLog->Flush();
        m_ctx.quietLog->Flush();
    }

  private:
    // Runs on the first loop.
    void Shutdown() {
        asio::error_code ignored;
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            // Each acceptor belongs to its own loop: closed there.
            asio::post(*m_contexts[i], [this, i] {
                asio::error_code closeError;
                m_listeners[i]->close(closeError);
                m_watches[i]->Stop();
            });
        }
        m_control->close(ignored);
        m_flushTimer->cancel();
        for (auto& guard : m_guards) {
            guard.reset();
        }
        for (auto& context : m_contexts) {
            context->stop();  // connections in flight end with the loops
        }
    }

    void Flush() {
        m_refusedLog->Flush();
        m_ctx.quietLog->Flush();
        m_flushTimer->expires_after(std::chrono::seconds(1));
        m_flushTimer->async_wait([this](const asio::error_code& ec) {
            if (!ec) {
                Flush();
            }
        });
    }

    static std::string PeerText(const tcp::endpoint& peer, uint32_t* ip) {
        *ip = peer.address().is_v4() ? peer.address().to_v4().to_uint() : 0;
        return peer.address().to_string() + ":" + std::to_string(peer.port());
    }

    // Every loop accepts for itself: no connection is handed between threads. The wait re-arms
    // the listener, so a connection that came while the loop was busy is seen at once.
    void Accept(size_t loop) {
        m_listeners[loop]->async_wait(
            tcp::acceptor::wait_read, [this, loop](const asio::error_code& ec) {
                if (ec == asio::error::operation_aborted || !m_listeners[loop]->is_open()) {
                    return;
                }
                if (ec) {
                    Failed(*m_contexts[loop], ec, [this, loop] { Accept(loop); });
                    return;
                }
                TakeWaiting(loop);
            });
    }

    // Accepts a connection waiting on the loop's listener, already non-blocking, and waits for
    // the next one: one connection per wake, like the loop's other events, so a burst of
    // connections does not hold up the requests of those already accepted.
    void TakeWaiting(size_t loop) {
        const int listenFd = m_listeners[loop]->native_handle();
        while (true) {
            struct sockaddr_in sa {};
            socklen_t len = sizeof sa;
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
                    continue;  // that client gave up; the next may be waiting
                }
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    Accept(loop);
                    return;
                }
                Failed(*m_contexts[loop], asio::error_code(errno, asio::system_category()),
                       [this, loop] { Accept(loop); });
                return;
            }
            // Waiting again first: the wait sees at once whether more connections are there.
            Accept(loop);
            char address[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &sa.sin_addr, address, sizeof address);
            const std::string peer =
                std::string(address) + ":" + std::to_string(ntohs(sa.sin_port));
            ServeConnection(*m_contexts[loop], fd, peer, ntohl(sa.sin_addr.s_addr), loop, m_ctx,
                            m_refusedLog, m_watches[loop].get());
            return;
        }
    }

    void AcceptControl() {
        m_control->async_accept(
            *m_contexts[0], [this](const asio::error_code& ec, tcp::socket socket) {
                if (ec == asio::error::operation_aborted || !m_control->is_open()) {
                    return;
                }
                if (ec) {
                    Failed(*m_contexts[0], ec, [this] { AcceptControl(); });
                    return;
                }
                asio::error_code peerError;
                const tcp::endpoint endpoint = socket.remote_endpoint(peerError);
                if (!peerError) {
                    uint32_t ip = 0;
                    ServeControl(std::move(socket), PeerText(endpoint, &ip), m_ctx, m_requestStop,
                                 &m_nControlSessions);
                }
                AcceptControl();
            });
    }

    // An accept that failed (out of descriptors, for instance): logged, retried shortly.
    // The retry runs on the loop of the acceptor that failed.
    template <typename Again>
    void Failed(asio::io_context& loop, const asio::error_code& ec, Again again) {
        m_refusedLog->Note("accept failed: " + ec.message());
        auto timer = std::make_shared<asio::steady_timer>(loop);
        timer->expires_after(std::chrono::milliseconds(50));
        timer->async_wait([timer, again](const asio::error_code& wec) {
            if (!wec) {
                again();
            }
        });
    }

    const ServeContext& m_ctx;
    LogLimiter* m_refusedLog;
    std::function<void()> m_requestStop;
    int m_nControlSessions = 0;  // owned by the first loop; outlives the sessions
    // The watches outlive the loops (a connection leaves its watch when it is destroyed, also
    // while a loop is torn down); their timers are stopped before (~Loop).
    std::vector<std::unique_ptr<FirstByteWatch>> m_watches;  // one per loop, owned by it
    // The loops outlive everything below them; the rest but the listeners is the first loop's.
    std::vector<std::unique_ptr<asio::io_context>> m_contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
    std::vector<std::unique_ptr<tcp::acceptor>> m_listeners;  // one per loop, owned by it
    std::unique_ptr<tcp::acceptor> m_control;
    std::unique_ptr<asio::posix::stream_descriptor> m_stop;
    std::unique_ptr<asio::steady_timer> m_flushTimer;
};

int WorkerCount(int configured) {
    if (configured > 0) {
        return configured;
    }
    const int hardware = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(hardware, 2, 8);
}

}  // namespace

long RaiseOpenFileLimit() {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) {
        return -1;
    }
    if (rl.rlim_cur < rl.rlim_max) {
        struct rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            rl = raised;
        }
    }
    return rl.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long>(rl.rlim_cur);
}

SimServer::SimServer(ServerConfig config, SimState* state, FaultTable* faults, Journal* journal,
                     const CAESEncrypt* cipher, const CAESEncrypt* wrongCipher,
                     const BlockCipher* blocks)
    : m_config(std::move(config)), m_context{&m_config,   state,  faults,  journal,    cipher,
                                             wrongCipher, blocks, nullptr, &m_quietLog} {}

SimServer::~SimServer() {
    for (int fd : m_listenFds) {
        ::close(fd);
    }
    for (int fd : {m_controlFd, m_stopPipe[0], m_stopPipe[1]}) {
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
    const long files = RaiseOpenFileLimit();
    if (files > 0 && m_config.maxConnections > files - kSpareFiles) {
        const int fit = static_cast<int>(std::max(1L, files - kSpareFiles));
        SimLog("the open-file limit is %ld: serving at most %d connections instead of %d", files,
               fit, m_config.maxConnections);
        m_config.maxConnections = fit;
    }
    m_nWorkers = WorkerCount(m_config.workers);
    m_admission = std::make_unique<AdmissionTable>(static_cast<size_t>(m_config.maxConnections),
                                                   static_cast<size_t>(m_config.maxPerPeer),
                                                   static_cast<size_t>(m_nWorkers));
    m_context.admission = m_admission.get();
    if (m_config.port != 0 && !PortFree(m_config.listenAddress, m_config.port, error)) {
        return false;
    }
    // One listener per worker on one port; a system that does not share ports gives the
    // workers one listener to share.
    bool shared = true;
    for (int i = 0; i < m_nWorkers && (shared || i == 0); ++i) {
        int bound = 0;
        const int fd = Listen(m_config.listenAddress, i == 0 ? m_config.port : m_nPort, &shared,
                              &bound, error);
        if (fd < 0) {
            return false;
        }
        m_listenFds.push_back(fd);
        m_nPort = bound;
    }
    if (m_config.controlPort >= 0) {
        // The control port gives anyone who reaches it power over the simulator: loopback only.
        m_controlFd = Listen("127.0.0.1", m_config.controlPort, nullptr, &m_nControlPort, error);
        if (m_controlFd < 0) {
            return false;
        }
    }
    return true;
}

void SimServer::RequestStop() {
    // Never drained: once written, the pipe stays readable.
    const char byte = 'x';
    [[maybe_unused]] const ssize_t n = ::write(m_stopPipe[1], &byte, 1);
}

void SimServer::Run() {
    Loop loop(
        m_context, &m_refusedLog, [this] { RequestStop(); }, m_nWorkers);
    // The loop's acceptors own the listening sockets from here on.
    const std::vector<int> listenFds = std::exchange(m_listenFds, {});
    const int controlFd = std::exchange(m_controlFd, -1);
    if (!loop.Adopt(listenFds, controlFd, m_stopPipe[0])) {
        return;
    }
    loop.Run();
}

}  // namespace kavro::sim
