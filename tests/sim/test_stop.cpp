// SIGTERM stops the simulator cleanly whatever it is doing at that moment: just started, in
// the middle of requests, with idle, held and control connections open. The simulator is the
// peer of every end-to-end test, so a stop that hangs fails a test at random.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/sim/raw_client.h"
#include "tests/sim/sim_process.h"

namespace kavro::simtest {
namespace {

const std::string kLoginPlain = "0000&agent01&svc01&김상담&0101234&pw-agent01&&";
const std::string kWorkPlain = "0000&agent01svc01김상담&T&";

// Connections the test holds open across the stop; closed when it ends.
class OpenSockets {
  public:
    ~OpenSockets() {
        for (int fd : m_fds) {
            ::close(fd);
        }
    }
    // Connects to 127.0.0.1:port and sends text (nothing when empty) without reading.
    void Open(int port, const std::string& text = {}) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        m_fds.push_back(fd);
        struct sockaddr_in sa {};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        if (!text.empty()) {
            ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(text.size()));
        }
    }

  private:
    std::vector<int> m_fds;
};

struct Moment {
    const char* what;
    // Sets the scene on a running simulator; the stop follows at once.
    std::function<void(SimProcess&, OpenSockets&)> scene;
};

const Moment kMoments[] = {
    {"just started", [](SimProcess&, OpenSockets&) {}},
    {"right after a reply",
     [](SimProcess& sim, OpenSockets&) {
         EXPECT_FALSE(RawExchange(sim.Port(), {Wire("1001", kLoginPlain)}).received.empty());
     }},
    {"request arriving",
     [](SimProcess& sim, OpenSockets& open) { open.Open(sim.Port(), Wire("1001", kLoginPlain)); }},
    {"reply delayed by a fault",
     [](SimProcess& sim, OpenSockets& open) {
         ASSERT_EQ(sim.Control("fault 1001 delay 60000").back().rfind("ok", 0), 0u);
         open.Open(sim.Port(), Wire("1001", kLoginPlain));
     }},
    {"idle connections",
     [](SimProcess& sim, OpenSockets& open) {
         for (int i = 0; i < 20; ++i) {
             open.Open(sim.Port());
         }
     }},
    {"half a request",
     [](SimProcess& sim, OpenSockets& open) {
         open.Open(sim.Port(), Wire("1001", kLoginPlain).substr(0, 40));
     }},
    {"connections held by faults",
     [](SimProcess& sim, OpenSockets& open) {
         ASSERT_EQ(sim.Control("fault 1003 silent").back().rfind("ok", 0), 0u);
         ASSERT_EQ(sim.Control("fault 1004 keepopen").back().rfind("ok", 0), 0u);
         for (int i = 0; i < 4; ++i) {
             open.Open(sim.Port(), Wire("1003", kWorkPlain));
             open.Open(sim.Port(), Wire("1004", kWorkPlain));
         }
         // Both faults are applied (the held replies are journalled) before the stop.
         EXPECT_FALSE(RawExchange(sim.Port(), {Wire("1001", kLoginPlain)}).received.empty());
     }},
    {"control connection open",
     [](SimProcess& sim, OpenSockets& open) { open.Open(sim.ControlPort(), "ping\n"); }},
};

// Each moment is tried several times: a race in the stop shows only now and then.
constexpr int kRounds = 8;

TEST(StopTest, SigtermEndsTheSimulatorCleanlyAtAnyMoment) {
    for (const Moment& moment : kMoments) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(moment.what) + ", round " + std::to_string(round));
            SimProcess sim;
            std::string error;
            ASSERT_TRUE(sim.Start({}, &error)) << error;
            OpenSockets open;
            moment.scene(sim, open);
            // Stop waits a bounded time and reports a kill as -1.
            ASSERT_EQ(sim.Stop(), 0) << sim.Stderr();
            EXPECT_NE(sim.Stderr().find(" stopped\n"), std::string::npos) << sim.Stderr();
        }
    }
}

// Requests in flight on several connections at once when the signal comes.
TEST(StopTest, SigtermEndsTheSimulatorCleanlyUnderLoad) {
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        SimProcess sim;
        std::string error;
        ASSERT_TRUE(sim.Start({}, &error)) << error;
        std::mutex mutex;
        std::condition_variable changed;
        int answered = 0;  // guarded by mutex
        int done = 0;      // clients finished; guarded by mutex
        std::atomic<bool> stopping{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < 4; ++c) {
            clients.emplace_back([&] {
                // Bounded: the server closes every connection when it stops.
                for (int i = 0; i < 200 && !stopping; ++i) {
                    if (!RawExchange(sim.Port(), {Wire("1001", kLoginPlain)}, 0, 2000)
                             .received.empty()) {
                        std::lock_guard<std::mutex> lock(mutex);
                        ++answered;
                        changed.notify_all();
                    }
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++done;
                changed.notify_all();
            });
        }
        {
            // The stop comes once requests are being answered.
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(30),
                             [&] { return answered > 0 || done == 4; });
        }
        const int status = sim.Stop();
        stopping = true;
        for (std::thread& t : clients) {
            t.join();
        }
        ASSERT_EQ(status, 0) << sim.Stderr();
    }
}

}  // namespace
}  // namespace kavro::simtest
