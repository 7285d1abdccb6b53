/*
 * Answers loopback connections from a table of canned routes and can break a reply at a chosen
 * byte. One thread polls the listening socket and hands each accepted connection to a worker,
 * which reads the request head, counts the path, copies its route, builds the whole response and
 * sends it in full or up to the fault point. The mutex guards the routes, the counts and the
 * worker list. Stop sets the flag and wakes the stalled workers, then joins the accept thread
 * before it closes the socket and joins the workers.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace kavro::test {
namespace {

// Upper bound for a stall or a trickle when Stop does not come first.
constexpr auto kMaxStall = std::chrono::seconds(60);
// Budget for one whole SendBounded call, not for a single send.
constexpr int kIoBudgetMs = 30000;

// The caller owns the returned descriptor and must close it; on failure it is closed here before
// the throw.
int ListenOnLoopback(int* pnPort) {
    const int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nFd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    socklen_t nLen = sizeof(addr);
    if (::bind(nFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(nFd, 16) != 0 ||
        ::getsockname(nFd, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0) {
        ::close(nFd);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    *pnPort = ntohs(addr.sin_port);
    return nFd;
}

const char* Reason(int nStatus) {
    switch (nStatus) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::string BuildResponse(const HttpRoute& route) {
    // One connection carries one request. For kUntilClose, which sends no length, the close is
    // also what ends the body.
    std::string strHead = "HTTP/1.1 " + std::to_string(route.nStatus) + " " +
                          Reason(route.nStatus) + "\r\nConnection: close\r\n";
    for (const auto& strHeader : route.vtHeaders) {
        strHead += strHeader + "\r\n";
    }
    std::string strBody;
    switch (route.eFraming) {
        case HttpRoute::Framing::kContentLength:
            strHead += "Content-Length: " + std::to_string(route.strBody.size()) + "\r\n";
            strBody = route.strBody;
            break;
        case HttpRoute::Framing::kChunked: {
            strHead += "Transfer-Encoding: chunked\r\n";
            constexpr size_t kChunk = 7000;
            char szSize[32];
            for (size_t n = 0; n < route.strBody.size(); n += kChunk) {
                const std::string strPiece = route.strBody.substr(n, kChunk);
                std::snprintf(szSize, sizeof(szSize), "%zx\r\n", strPiece.size());
                strBody += szSize + strPiece + "\r\n";
            }
            strBody += "0\r\n\r\n";
            break;
        }
        case HttpRoute::Framing::kUntilClose:
            strBody = route.strBody;
            break;
    }
    return strHead + "\r\n" + strBody;
}

// Reads the request head (up to the blank line); empty on timeout or close.
std::string ReadHead(int nFd) {
    std::string strHead;
    // The deadline covers the whole head. The stop flag is not read here, so this is what bounds
    // Stop's wait for a client that connects and stays silent.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[2048];
    while (strHead.find("\r\n\r\n") == std::string::npos && strHead.size() < 65536) {
        if (std::chrono::steady_clock::now() >= tEnd) {
            return {};
        }
        pollfd pfd{nFd, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(nFd, buf, sizeof(buf), 0);
        if (n <= 0) {
            return {};
        }
        strHead.append(buf, static_cast<size_t>(n));
    }
    return strHead;
}

}  // namespace

HttpTestServer::HttpTestServer() {
    // The socket listens and the port is known before the thread starts, so a client may connect
    // as soon as the constructor returns.
    m_nListenFd = ListenOnLoopback(&m_nPort);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

void HttpTestServer::SetRoute(const std::string& strPath, HttpRoute route) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[strPath] = std::move(route);
}

std::string HttpTestServer::Url(const std::string& strPath) const {
    return "http://127.0.0.1:" + std::to_string(m_nPort) + strPath;
}

int HttpTestServer::Requests(const std::string& strPath) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_requests.find(strPath);
    return it == m_requests.end() ? 0 : it->second;
}

void HttpTestServer::Stop() {
    {
        // Setting the flag under the mutex keeps a waiter from missing the notification between
        // its check of the flag and its sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop.store(true);
    }
    m_cvStop.notify_all();
    // The joinable test lets the destructor call Stop again after a test has done so.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    // Closed only once the accept thread has ended, because that thread polls this descriptor.
    if (m_nListenFd >= 0) {
        ::close(m_nListenFd);
        m_nListenFd = -1;
    }
    std::vector<std::thread> vtWorkers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The threads are joined outside the lock: a worker needs the mutex to look up its route
        // and to leave a stall, so joining under it could deadlock. With the accept thread gone,
        // the list cannot grow again.
        vtWorkers.swap(m_workers);
    }
    for (auto& worker : vtWorkers) {
        worker.join();
    }
}

void HttpTestServer::AcceptLoop() {
    while (!m_bStop.load()) {
        pollfd pfd{m_nListenFd, POLLIN, 0};
        // The short timeout is how this loop notices the stop flag, since nothing wakes the poll.
        if (::poll(&pfd, 1, 50) <= 0) {
            continue;
        }
        const int nFd = ::accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (nFd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workers.emplace_back([this, nFd] {
            Serve(nFd);
            ::close(nFd);
        });
    }
}

void HttpTestServer::Serve(int nFd) {
    const std::string strHead = ReadHead(nFd);
    // "GET /path?query HTTP/1.1"
    const size_t nStart = strHead.find(' ');
    // A missing first space is passed on as npos; npos + 1 would wrap to 0 and search from the
    // start.
    const size_t nEnd = nStart == std::string::npos ? nStart : strHead.find(' ', nStart + 1);
    if (nEnd == std::string::npos) {
        return;
    }
    // For "GET /v?q=1 HTTP/1.1" the spaces are at 3 and 10, so the path is "/v?q=1" and then "/v".
    std::string strPath = strHead.substr(nStart + 1, nEnd - nStart - 1);
    strPath = strPath.substr(0, strPath.find('?'));

    HttpRoute route;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the lookup and the reply, so unknown paths and faulty replies count too,
        // and a client that has its answer finds its request counted.
        ++m_requests[strPath];
        auto it = m_routes.find(strPath);
        if (it != m_routes.end()) {
            // The copy lets the slow sending run without the lock.
            route = it->second;
        } else {
            route.nStatus = 404;
            route.strBody = "not found";
        }
    }
    const std::string strResponse = BuildResponse(route);
    size_t nSend = strResponse.size();
    // An offset at or past the end sends the whole response. kCloseAfter needs no branch below:
    // returning from here closes the connection.
    if (route.eFault != HttpRoute::Fault::kNone && route.nFaultAfterBytes < nSend) {
        nSend = route.nFaultAfterBytes;
    }
    if (!SendBounded(nFd, strResponse.data(), nSend)) {
        return;
    }
    if (route.eFault == HttpRoute::Fault::kStallAfter) {
        StallUntilStopped();
    }
    if (route.eFault == HttpRoute::Fault::kTrickleAfter) {
        constexpr size_t kPiece = 4;
        const auto tEnd = std::chrono::steady_clock::now() + kMaxStall;
        for (size_t n = nSend; n < strResponse.size(); n += kPiece) {
            if (PauseOrStop(100) || std::chrono::steady_clock::now() >= tEnd ||
                !SendBounded(nFd, strResponse.data() + n,
                             std::min(kPiece, strResponse.size() - n))) {
                return;
            }
        }
    }
}

bool HttpTestServer::PauseOrStop(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvStop.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return m_bStop.load(); });
}

bool HttpTestServer::SendBounded(int nFd, const char* pData, size_t nSize) {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoBudgetMs);
    while (nSize > 0) {
        if (m_bStop.load() || std::chrono::steady_clock::now() >= tEnd) {
            return false;
        }
        pollfd pfd{nFd, POLLOUT, 0};
        if (::poll(&pfd, 1, 100) <= 0) {
            continue;
        }
        // MSG_NOSIGNAL turns a write to a departed client into an error return; SIGPIPE would end
        // the test process.
        const ssize_t n = ::send(nFd, pData, nSize, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;  // the client went away
        }
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

void HttpTestServer::StallUntilStopped() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvStop.wait_for(lock, kMaxStall, [this] { return m_bStop.load(); });
}

// The port is free at the time of the call, but nothing reserves it afterwards.
int UnusedLoopbackPort() {
    int nPort = 0;
    ::close(ListenOnLoopback(&nPort));
    return nPort;
}

// The same size and seed give the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(size_t nSize, unsigned nSeed) {
    std::mt19937 rng(nSeed);
    std::string strOut(nSize, '\0');
    for (char& c : strOut) {
        c = static_cast<char>(rng() & 0xFF);
    }
    return strOut;
}

}  // namespace kavro::test
