// A small HTTP/1.1 server on 127.0.0.1 for the downloader and GET tests.
//
// Each path answers as its route says, including the faults a real network shows: a peer
// that closes mid-response or one that stops sending and keeps the connection open. Every
// connection has its own thread; Stop (or the destructor) wakes all of them, so no test can
// hang on the server. Every wait inside is bounded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kavro::test {

struct HttpRoute {
    enum class Framing { kContentLength, kChunked, kUntilClose };
    // After nFaultAfterBytes of the response: close, stop sending (the connection kept open), or
    // send the rest 4 bytes at a time, one piece every 100 ms.
    enum class Fault { kNone, kCloseAfter, kStallAfter, kTrickleAfter };

    HttpRoute(int nStatusIn = 200, std::string strBodyIn = {},
              std::vector<std::string> vtHeadersIn = {},
              Framing eFramingIn = Framing::kContentLength, Fault eFaultIn = Fault::kNone,
              size_t nFaultAfterBytesIn = 0)
        : nStatus(nStatusIn),
          strBody(std::move(strBodyIn)),
          vtHeaders(std::move(vtHeadersIn)),
          eFraming(eFramingIn),
          eFault(eFaultIn),
          nFaultAfterBytes(nFaultAfterBytesIn) {}

    int nStatus;
    std::string strBody;
    std::vector<std::string> vtHeaders;  // extra "Name: value" lines
    Framing eFraming;
    Fault eFault;
    size_t nFaultAfterBytes;  // bytes of the whole response (head included) sent first
};

class HttpTestServer {
  public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Unknown paths answer 404.
    void SetRoute(const std::string& strPath, HttpRoute route);
    std::string Url(const std::string& strPath) const;
    int Port() const { return m_nPort; }
    // Requests received for strPath so far.
    int Requests(const std::string& strPath) const;
    void Stop();

  private:
    void AcceptLoop();
    void Serve(int nFd);
    bool SendBounded(int nFd, const char* pData, size_t nSize);
    void StallUntilStopped();
    // Waits up to ms; true when the server is stopping.
    bool PauseOrStop(int ms);

    int m_nListenFd = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_cvStop;           // signalled by Stop, waited on by stalls
    std::map<std::string, HttpRoute> m_routes;  // guarded by m_mutex
    std::map<std::string, int> m_requests;      // guarded by m_mutex
    std::vector<std::thread> m_workers;         // guarded by m_mutex
    std::thread m_acceptThread;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int UnusedLoopbackPort();

// Deterministic pseudo-random bytes, to catch any reordering or loss in a download.
std::string RandomBytes(size_t nSize, unsigned nSeed);

}  // namespace kavro::test
