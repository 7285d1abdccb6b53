// The listener of the simulator: the KAVRO port, the optional control port, and one thread
// per connection up to a cap.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/faults.h"
#include "tools/kavro-sim/journal.h"
#include "tools/kavro-sim/sim_state.h"

namespace kavro::sim {

struct ServerConfig {
    std::string listenAddress = "127.0.0.1";
    int port = 7108;
    int controlPort = -1;          // -1 none, 0 pick a free port
    int idleMs = 300;              // a started request that stays silent this long has ended
    int requestTimeoutMs = 10000;  // the whole request must arrive within this
    int holdMs = 60000;            // longest hold of a "silent" or "keepopen" connection
    int maxConnections = 64;       // connections served at once; more are closed at once
    size_t maxRequestBytes = 65536;
    int splitGapMs = 30;  // pause between the segments of a "split" reply
};

// What a connection thread needs; everything here outlives the threads.
struct ServeContext {
    const ServerConfig* config;
    SimState* state;
    FaultTable* faults;
    Journal* journal;
    const CAESEncrypt* cipher;
    const CAESEncrypt* wrongCipher;  // keyed with another key, for the "wrongkey" fault
    int stopFd;                      // readable once the server stops
};

class SimServer {
  public:
    SimServer(ServerConfig config, SimState* state, FaultTable* faults, Journal* journal,
              const CAESEncrypt* cipher, const CAESEncrypt* wrongCipher);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds the listening sockets; false with a message when an address is unusable.
    bool Start(std::string* error);
    int Port() const { return m_nPort; }
    int ControlPort() const { return m_nControlPort; }
    const std::string& ListenAddress() const { return m_config.listenAddress; }

    // Serves until RequestStop, then ends every connection and joins its thread.
    void Run();
    // Async-signal-safe: may be called from a signal handler or any thread.
    void RequestStop();
    int StopWriteFd() const { return m_stopPipe[1]; }

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void Accept(int listenFd, bool control);
    void Reap(bool all);

    ServerConfig m_config;
    ServeContext m_context;
    int m_listenFd = -1;
    int m_controlFd = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_nPort = 0;
    int m_nControlPort = 0;
    std::vector<Worker> m_workers;  // owned by the thread in Run
};

}  // namespace kavro::sim
