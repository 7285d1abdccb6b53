// A small TCP server on 127.0.0.1 for transport and protocol tests.
//
// It accepts connections one after another on its own thread and hands each to a behaviour
// function, which reads the request and answers as the test wants (or misbehaves). Stopping the
// server closes the listener and every connection still open, so no test can hang on it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavro::test {

class TestServer {
  public:
    // Called with the connected descriptor; the server closes it when the function returns.
    using Behaviour = std::function<void(int fd)>;

    explicit TestServer(Behaviour behaviour);
    ~TestServer();

    int Port() const { return m_port; }
    int Connections() const { return m_connections; }
    void Stop();

    // Helpers for behaviours. ReadRequest reads until idleMs pass without data (requests have
    // no terminator) or the peer closes; bounded by maxMs.
    static std::string ReadRequest(int fd, int idleMs = 100, int maxMs = 3000);
    static void WriteAll(int fd, const std::string& data);
    // Blocks until the peer closes or the server is stopping. Behaviours call it on the server
    // that runs them: TestServer::Current() is that server on a behaviour's thread.
    void WaitUntilClosedOrStopped(int fd);
    static TestServer* Current();

  private:
    void Run();

    Behaviour m_behaviour;
    int m_listenFd = -1;
    int m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;  // guarded by m_mutex
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int ClosedPort();

}  // namespace kavro::test
