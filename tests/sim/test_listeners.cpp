// The simulator's listening sockets: one per worker on the KAVRO port, held by this simulator
// alone, and connections that arrive together all taken.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/sim/raw_client.h"
#include "tests/sim/sim_fixture.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/first_byte_watch.h"
#include "tools/kavro-sim/server.h"
#include "tools/kavro-sim/sim_data.h"

namespace kavro::simtest {
namespace {

using Clock = std::chrono::steady_clock;

// A login with a wrong password: the same answer ("9917") however often it is sent.
const std::string kLoginPlain = "0000&agent01&svc01&김상담&0101234&wrong&&";

class ListenerTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        s.extraArgs = {"--workers", "4"};
        return s;
    }
};

// A second simulator on the port of a running one is refused, as any program would be: it
// must not join the port and take a share of the first one's clients.
TEST_F(ListenerTest, ASecondSimulatorCannotJoinThePortInUse) {
    kavro::sim::SimData data;
    std::string error;
    ASSERT_TRUE(kavro::sim::ParseDataText(MakeTestData(), "test", &data, &error)) << error;
    kavro::sim::SimState state(std::move(data), "");
    kavro::sim::FaultTable faults;
    kavro::sim::Journal journal;
    CAESEncrypt cipher;
    cipher.Initialize(kTestKey);
    const kavro::sim::BlockCipher blocks(kTestKey);
    kavro::sim::ServerConfig config;
    config.port = sim.Port();
    config.workers = 4;
    kavro::sim::SimServer second(config, &state, &faults, &journal, &cipher, &cipher, &blocks);
    EXPECT_FALSE(second.Start(&error));
    EXPECT_NE(std::string::npos,
              error.find("cannot listen on 127.0.0.1:" + std::to_string(sim.Port())))
        << error;

    // Every request still reaches the one simulator that holds the port.
    for (int i = 0; i < 20; ++i) {
        const RawResult r = RawExchange(sim.Port(), {Wire("1001", kLoginPlain)});
        ASSERT_EQ("9917", DecryptReply(r.received).substr(0, 4)) << i;
    }
}

// Many more connections than a worker takes in one go, opened before any sends: each is
// accepted and answered, none waits for a later connection to be noticed.
TEST_F(ListenerTest, ConnectionsArrivingTogetherAreAllAnswered) {
    constexpr int kConnections = 300;
    const std::string wire = Wire("1001", kLoginPlain);
    std::vector<int> fds;
    for (int i = 0; i < kConnections; ++i) {
        const int fd = ConnectClient(sim.Port());
        ASSERT_GE(fd, 0) << i;
        fds.push_back(fd);
    }
    for (int fd : fds) {
        ASSERT_EQ(static_cast<ssize_t>(wire.size()),
                  ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL));
    }
    std::vector<std::string> replies(fds.size());
    std::vector<bool> done(fds.size(), false);
    size_t open = fds.size();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (open > 0 && Clock::now() < deadline) {
        std::vector<struct pollfd> p;
        for (size_t i = 0; i < fds.size(); ++i) {
            p.push_back({done[i] ? -1 : fds[i], POLLIN, 0});
        }
        ::poll(p.data(), p.size(), 200);
        for (size_t i = 0; i < p.size(); ++i) {
            if (done[i] || (p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fds[i], buffer, sizeof buffer, 0);
            if (n > 0) {
                replies[i].append(buffer, static_cast<size_t>(n));
            } else {
                done[i] = true;
                --open;
            }
        }
    }
    for (int fd : fds) {
        ::close(fd);
    }
    int answered = 0;
    for (const std::string& reply : replies) {
        answered += DecryptReply(reply).compare(0, 5, "9917&") == 0 ? 1 : 0;
    }
    EXPECT_EQ(kConnections, answered);
}

// The first-byte watch of a loop: waiters expire oldest first and never before their time; one
// removed in time (its first byte came) never expires, also when it was the oldest, whose
// expiry the loop's timer was set for; a waiter added after everything expired sets the timer
// again.
TEST(FirstByteWatchTest, WaitersExpireOldestFirstAndRemovedOnesNever) {
    struct Waiter : kavro::sim::FirstByteWaiter {
        void FirstByteExpired() override {
            at = Clock::now();
            order->push_back(name);
        }
        std::string name;
        std::vector<std::string>* order = nullptr;
        Clock::time_point at{};
    };
    asio::io_context loop(1);
    kavro::sim::FirstByteWatch watch(loop);
    std::vector<std::string> order;
    std::vector<Waiter> waiters(5);
    const auto start = Clock::now();
    for (size_t i = 0; i < waiters.size(); ++i) {
        waiters[i].name = "w" + std::to_string(i);
        waiters[i].order = &order;
    }
    auto expiryOf = [&](size_t i) { return start + std::chrono::milliseconds(30 + 20 * i); };
    for (size_t i = 0; i < 4; ++i) {
        watch.Add(&waiters[i], expiryOf(i));
    }
    watch.Remove(&waiters[0]);  // the oldest: the timer was set for it
    watch.Remove(&waiters[2]);
    watch.Remove(&waiters[2]);  // twice is harmless
    loop.run_for(std::chrono::milliseconds(300));
    EXPECT_EQ((std::vector<std::string>{"w1", "w3"}), order);
    for (size_t i : {1u, 3u}) {
        EXPECT_GE(waiters[i].at, expiryOf(i)) << i;
    }

    loop.restart();
    watch.Add(&waiters[4], Clock::now() + std::chrono::milliseconds(20));
    loop.run_for(std::chrono::milliseconds(300));
    EXPECT_EQ((std::vector<std::string>{"w1", "w3", "w4"}), order);
    watch.Stop();
}

}  // namespace
}  // namespace kavro::simtest
