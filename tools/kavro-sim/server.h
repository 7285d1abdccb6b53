// The listener of the simulator: the KAVRO port and the optional control port, served by a
// fixed set of worker threads, each with an event loop and a listening socket of its own on
// the KAVRO port (SO_REUSEPORT: the kernel hands each connection to one worker, no other loop
// wakes for it). No connection owns a thread, so idle, slow or silent clients cost a socket and
// a timer each, never a worker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/faults.h"
#include "tools/kavro-sim/journal.h"
#include "tools/kavro-sim/log_limiter.h"
#include "tools/kavro-sim/sim_state.h"

namespace kavro::sim {

struct ServerConfig {
    std::string listenAddress = "127.0.0.1";
    int port = 7108;
    int controlPort = -1;          // -1 none, 0 pick a free port
    int idleMs = 300;              // a started request that stays silent this long has ended
    int firstByteMs = 2000;        // a connection that sends nothing this long is closed
    int requestTimeoutMs = 10000;  // the whole request must arrive within this
    int holdMs = 60000;            // longest hold of a "silent" or "keepopen" connection
    int maxConnections = 4096;     // connections at once (see admission.h)
    int maxPerPeer = 512;          // connections at once from one IPv4 address
    int workers = 0;               // worker threads; 0: one per processor, 2 to 8
    size_t maxRequestBytes = 65536;
    int splitGapMs = 30;  // pause between the segments of a "split" reply
};

class AdmissionTable;

// What a connection needs; everything here outlives the connections.
struct ServeContext {
    const ServerConfig* config;
    SimState* state;
    FaultTable* faults;
    Journal* journal;
    const CAESEncrypt* cipher;       // replies
    const CAESEncrypt* wrongCipher;  // keyed with another key, for the "wrongkey" fault
    const BlockCipher* blocks;       // requests, block by block as they arrive
    AdmissionTable* admission;
    LogLimiter* quietLog;  // connections closed without a request, abandoned replies
};

class SimServer {
  public:
    SimServer(ServerConfig config, SimState* state, FaultTable* faults, Journal* journal,
              const CAESEncrypt* cipher, const CAESEncrypt* wrongCipher, const BlockCipher* blocks);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds the listening sockets; false with a message when an address is unusable or the
    // port is taken (also by another simulator: no second one joins a port in use).
    bool Start(std::string* error);
    int Port() const { return m_nPort; }
    // Worker threads (each with its event loop and listener), known once started.
    int Workers() const { return m_nWorkers; }
    int ControlPort() const { return m_nControlPort; }
    const std::string& ListenAddress() const { return m_config.listenAddress; }

    // Serves until RequestStop, then ends every connection and joins the workers.
    void Run();
    // Async-signal-safe: may be called from a signal handler or any thread.
    void RequestStop();
    int StopWriteFd() const { return m_stopPipe[1]; }

  private:
    ServerConfig m_config;
    ServeContext m_context;
    std::unique_ptr<AdmissionTable> m_admission;
    LogLimiter m_refusedLog{"connections refused or given way"};
    LogLimiter m_quietLog{"connections closed without a request"};
    int m_nWorkers = 0;
    std::vector<int> m_listenFds;  // one per worker on the KAVRO port; handed to the loops in Run
    int m_controlFd = -1;          // handed to the event loop in Run
    int m_stopPipe[2] = {-1, -1};
    int m_nPort = 0;
    int m_nControlPort = 0;
};

// Raises the soft limit of open files to the hard limit; returns the soft limit now in force.
long RaiseOpenFileLimit();

}  // namespace kavro::sim
