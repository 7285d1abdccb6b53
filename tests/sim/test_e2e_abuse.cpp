// Clients that hold connections without finishing a request: idle ones, slowloris senders
// (a byte now and then), and more of them than the caps. Normal requests are still served,
// and the log does not grow by a line per abusive connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/sim/raw_client.h"
#include "tests/sim/sim_fixture.h"
#include "tools/kavro-sim/server.h"

namespace kavro::simtest {
namespace {

using Req = CRequestProcess;

// Idle connections that send nothing, and slowloris connections that send one byte of a
// request that never ends every 250 ms; all held open until destroyed.
class Abusers {
  public:
    Abusers(int port, int idle, int slow) {
        for (int i = 0; i < idle + slow; ++i) {
            const int fd = ConnectClient(port);
            if (fd >= 0) {
                (i < idle ? m_idle : m_slow).push_back(fd);
            }
        }
        m_thread = std::thread([this] { Drip(); });
    }
    ~Abusers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
        for (int fd : m_idle) {
            ::close(fd);
        }
        for (int fd : m_slow) {
            ::close(fd);
        }
    }
    size_t Opened() const { return m_idle.size() + m_slow.size(); }

  private:
    void Drip() {
        const std::string text = "1001&" + std::string(4000, 'A');
        size_t at = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_cv.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_bStop; })) {
            for (int fd : m_slow) {
                [[maybe_unused]] const ssize_t n =
                    ::send(fd, &text[at % text.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ++at;
        }
    }

    std::vector<int> m_idle;  // written before m_thread starts, read-only afterwards
    std::vector<int> m_slow;  // written before m_thread starts, read-only afterwards
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;  // guarded by m_mutex
    std::thread m_thread;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class AbuseTest : public SimTest {
  protected:
    void SetUp() override {
        // 1100 abusive connections and the test's own: more than the usual soft limit.
        sim::RaiseOpenFileLimit();
        struct rlimit rl {};
        ::getrlimit(RLIMIT_NOFILE, &rl);
        if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < 1300) {
            GTEST_SKIP() << "open-file limit " << rl.rlim_cur << " is below 1300";
        }
        SimTest::SetUp();
    }
};

TEST_F(AbuseTest, IdleAndSlowlorisConnectionsDoNotLockOutNormalRequests) {
    MustLogin(kAgent01);
    Abusers abusers(sim.Port(), 1000, 100);
    ASSERT_GE(abusers.Opened(), 1000u);
    int answered = 0;
    for (int i = 0; i < 35; ++i) {
        const Outcome o = Request(Req::REQ_STATISTICS);
        EXPECT_EQ(o.result, "0000") << "request " << i << ": " << o.error;
        answered += o.result == "0000" ? 1 : 0;
    }
    EXPECT_EQ(answered, 35);
    // Several hundred connections gave way; the log sums them up instead of a line each.
    const std::string log = sim.Stderr();
    EXPECT_LE(Count(log, "took the place of the oldest connection"), 20u) << log.substr(0, 4000);
    EXPECT_LE(Count(log, "closed without a request"), 50u);
}

class CapTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        // One worker: connections are taken in the order they were made, so which one is
        // the oldest is known to the test.
        s.extraArgs = {"--max-per-peer",  "2",     "--hold-ms", "20000",
                       "--first-byte-ms", "20000", "--workers", "1"};
        return s;
    }
};

TEST_F(CapTest, ANewcomerTakesThePlaceOfAnIdleConnection) {
    const int idle1 = ConnectClient(sim.Port());
    const int idle2 = ConnectClient(sim.Port());
    ASSERT_GE(idle1, 0);
    ASSERT_GE(idle2, 0);
    CLoginProcess login = Login(kAgent01);
    EXPECT_EQ(login.m_strResult, "0000") << login.m_strError;
    // The oldest idle connection gave way: the simulator closed it.
    struct pollfd p {
        idle1, POLLIN, 0
    };
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char byte;
    EXPECT_EQ(::recv(idle1, &byte, 1, 0), 0);
    ::close(idle1);
    ::close(idle2);
}

TEST_F(CapTest, ConnectionsBeingAnsweredDoNotGiveWayAndNewcomersAreRefused) {
    ASSERT_EQ(sim.Control("fault 1003 keepopen").back().rfind("ok", 0), 0u);
    const std::string wire = Wire("1003", "0000&agent01svc01김상담&TOKEN&");
    // Two requests answered and then held open by the fault: the peer's cap is reached by
    // connections that are past their request.
    std::vector<int> held;
    for (int i = 0; i < 2; ++i) {
        const int fd = ConnectClient(sim.Port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(wire.size()));
        struct pollfd p {
            fd, POLLIN, 0
        };
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << "no reply";
        char reply[4096];
        ASSERT_GT(::recv(fd, reply, sizeof reply, 0), 0);
        held.push_back(fd);
    }
    const RawResult refused = RawExchange(sim.Port(), {wire}, 0, 10000);
    EXPECT_TRUE(refused.closedByServer);
    EXPECT_TRUE(refused.received.empty());
    EXPECT_NE(sim.Stderr().find("refused: 2 connections of this address"), std::string::npos)
        << sim.Stderr();
    for (int fd : held) {
        ::close(fd);
    }
}

TEST_F(SimTest, ControlConnectionsAreCappedAndTheFirstOnesKeepWorking) {
    std::vector<int> open;
    for (int i = 0; i < 16; ++i) {
        const int fd = ConnectClient(sim.ControlPort());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, "ping\n", 5, MSG_NOSIGNAL), 5);
        struct pollfd p {
            fd, POLLIN, 0
        };
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        char answer[64] = {};
        ASSERT_GT(::recv(fd, answer, sizeof answer - 1, 0), 0);
        EXPECT_EQ(std::string(answer), "ok pong\n");
        open.push_back(fd);
    }
    EXPECT_TRUE(sim.Control("ping").empty()) << "a 17th control connection was served";
    EXPECT_NE(sim.Stderr().find("16 control connections are open"), std::string::npos);
    ASSERT_EQ(::send(open[0], "faults\n", 7, MSG_NOSIGNAL), 7);
    struct pollfd p {
        open[0], POLLIN, 0
    };
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char answer[64] = {};
    ASSERT_GT(::recv(open[0], answer, sizeof answer - 1, 0), 0);
    EXPECT_EQ(std::string(answer), "ok 0 faults\n");
    for (int fd : open) {
        ::close(fd);
    }
}

}  // namespace
}  // namespace kavro::simtest
