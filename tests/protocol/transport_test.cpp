/*
 * Drives the client's request and reply exchange over real loopback sockets against peers that
 * refuse, stall, split, cut short or reset the connection. A typical test installs a peer with
 * ServeRaw, shortens a limit in TimeLimits() where it has to wait one out, runs Exchange and
 * compares the reply or the exact error text. Some tests send the same bytes through
 * CRequestProcess or CLoginProcess as well, to see what the layer above the socket makes of them.
 * The address, port and limits are process-wide, so they are set before the exchange starts.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "protocol/socket_process.h"
#include "tests/protocol/peer_fixture.h"

namespace {

using kavro::test::PeerTest;
using kavro::test::TestServer;

class TransportTest : public PeerTest {
  protected:
    // Uses a new socket object for each exchange and copies its error text out before the object
    // goes, on success too.
    bool Exchange(const std::string& request, std::string* reply, std::string* error) {
        CSocketProcess sp;
        const bool ok = sp.SendAndRecv(*reply, request);
        *error = sp.Error();
        return ok;
    }
};

TEST_F(TransportTest, DefaultsAreTenAndFiftySeconds) {
    // A new object rather than TimeLimits(), whose values other tests change.
    CTimeLimits fresh;
    EXPECT_EQ(10, fresh.nConnectSeconds);
    EXPECT_EQ(50000, fresh.nSendMs);
    EXPECT_EQ(50000, fresh.nRecvMs);
    EXPECT_EQ(500, fresh.nBusyWaitTries);
    EXPECT_EQ(10, fresh.nBusyWaitSleepMs);
    EXPECT_EQ(100, fresh.nBusyReleaseSleepMs);
}

TEST_F(TransportTest, RefusedAndInvalidAddresses) {
    std::string reply, error;
    g_SrvEnv.SetPort(kavro::test::ClosedPort());
    EXPECT_FALSE(Exchange("1003&AB", &reply, &error));
    // 111 is ECONNREFUSED on Linux.
    EXPECT_EQ("NetWork Connect Error code(111) msg(fcntl error)", error);
    // An empty text, a host name, a number above 255 and a fifth part. The port is still the
    // closed one, so an address that got past the check would show a connect error instead of 22
    // (EINVAL).
    for (const std::string address : {"", "kavro.example", "300.1.1.1", "127.0.0.1.5"}) {
        g_SrvEnv.SetAddress(address);
        EXPECT_FALSE(Exchange("1003&AB", &reply, &error)) << address;
        EXPECT_EQ("NetWork Connect Error code(22) msg(server address '" + address +
                      "' is not a dotted IPv4 address)",
                  error)
            << address;
    }
    // The newline and the escape byte become one question mark each, while the printable rest
    // "[2J" stays.
    g_SrvEnv.SetAddress("10.0.0.1\n\x1b[2J");  // shown, but never as raw control characters
    EXPECT_FALSE(Exchange("1003&AB", &reply, &error));
    EXPECT_EQ(
        "NetWork Connect Error code(22) msg(server address '10.0.0.1??[2J' is not a dotted "
        "IPv4 address)",
        error);
}

TEST_F(TransportTest, ConnectTimesOutWhenTheListenerNeverAccepts) {
    // A listener with a full accept queue drops further SYNs: the connect stays pending.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // On Linux a backlog of 0 still lets one connection into the queue, so four fillers are more
    // than enough to fill it.
    ASSERT_EQ(0, ::listen(fd, 0));
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because the fillers that find the queue full would otherwise hang here
        // themselves.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(c);
    }
    // Gives the fillers' handshakes time to occupy the queue before the measured connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_SrvEnv.SetPort(ntohs(addr.sin_port));
    TimeLimits().nConnectSeconds = 1;
    std::string reply, error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Exchange("1003&AB", &reply, &error));
    // 110 is ETIMEDOUT on Linux.
    EXPECT_EQ("NetWork Connect Error code(110) msg(select error n==0)", error);
    // The limit is in seconds: one second, not one millisecond.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
    for (int c : fillers) {
        ::close(c);
    }
    ::close(fd);
}

TEST_F(TransportTest, SilentServerGivesRecvErrorCodeZero) {
    ServeRaw([](int fd) { TestServer::Current()->WaitUntilClosedOrStopped(fd); });
    TimeLimits().nRecvMs = 300;
    std::string reply, error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Exchange("1003&AB", &reply, &error));
    // Running out of time is no socket error, so the code is 0.
    EXPECT_EQ("NetWork Recv Error code(0)", error);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

TEST_F(TransportTest, ServerClosingWithoutReplyGivesRecvError) {
    // The request is read before the close: closing a socket with unread bytes makes Linux send a
    // reset, and the client would then see 104 instead of an orderly end.
    ServeRaw([](int fd) { TestServer::ReadRequest(fd, 50); });
    std::string reply, error;
    EXPECT_FALSE(Exchange("1003&AB", &reply, &error));
    EXPECT_EQ("NetWork Recv Error code(0)", error);
}

TEST_F(TransportTest, ReplyKeptOpenIsHandedOnAfterTheReceiveLimit) {
    ServeRaw([](int fd) {
        TestServer::ReadRequest(fd, 50);
        TestServer::WriteAll(fd, "ABCDEF");
        TestServer::Current()->WaitUntilClosedOrStopped(fd);
    });
    // The reply has no end mark the socket layer acts on, so with the connection still open the
    // client waits out this limit and then succeeds with what it has.
    TimeLimits().nRecvMs = 300;
    std::string reply, error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Exchange("1003&AB", &reply, &error)) << error;
    EXPECT_EQ("ABCDEF", reply);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
}

TEST_F(TransportTest, SegmentsAreJoinedIntoOneReply) {
    const std::string full = Enc("0000&ok&" + std::string(100, 'z'));
    ServeRaw([&](int fd) {
        TestServer::ReadRequest(fd, 50);
        for (size_t i = 0; i < full.size(); i += 37) {
            TestServer::WriteAll(fd, full.substr(i, 37));
            // The pause makes it likely that the 37-byte pieces arrive in separate reads.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_CONSULT_CODE;
    ASSERT_TRUE(req.Query()) << req.m_strError;
    // The leading "0000" and "ok" are not items; only the third field is.
    EXPECT_EQ(std::vector<std::string>{std::string(100, 'z')}, req.m_vtReplyItems);
}

TEST_F(TransportTest, EarlyCloseHandsOnThePartAndTheReaderRefusesIt) {
    const std::string full = Enc("0000&ok&a^b&c^d&e^f");
    ServeRaw([&](int fd) {
        TestServer::ReadRequest(fd, 50);
        TestServer::WriteAll(fd, full.substr(0, 40));
    });
    std::string reply, error;
    // The socket layer reports success for the 40 characters, since an orderly close ends a reply.
    // Noticing that the text is incomplete is left to the reader, checked through Query below.
    ASSERT_TRUE(Exchange("1005&AB", &reply, &error));
    EXPECT_EQ(full.substr(0, 40), reply);
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
    EXPECT_FALSE(req.Query());
}

// The peer resets the connection once the request has begun to arrive, so the client is past
// its connect and in the middle of a send far larger than the socket buffers.
TEST_F(TransportTest, PeerThatResetsDuringTheSendNeverRaisesSigpipe) {
    ServeRaw([](int fd) {
        char first;
        (void)!::recv(fd, &first, 1, 0);
        linger l{1, 0};  // reset instead of an orderly close
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    });
    const std::string huge(64 * 1024 * 1024, 'A');
    std::string reply, error;
    EXPECT_FALSE(Exchange(huge, &reply, &error));  // and the process is still alive
    // 104 is ECONNRESET and 32 is EPIPE; which one appears depends on when the reset reaches the
    // sending side.
    EXPECT_TRUE(error == "NetWork Send Error code(32)" || error == "NetWork Send Error code(104)")
        << error;
}

// A reset (or any receive error) after part of the reply fails the exchange with its error
// number, however much had arrived; a close after part of it hands the part on.
TEST_F(TransportTest, ResetAfterPartOfTheReplyFailsTheExchange) {
    const std::string full = Enc("0000&ok&TOKEN42&127.0.0.1&2222&/rec&ftpuser&ftppw&1&30");
    // Pins the length, so that the cuts below are one byte, half of the reply and one byte short
    // of the whole.
    ASSERT_EQ(128u, full.size());
    for (const size_t sent : {size_t{1}, size_t{64}, size_t{127}}) {
        ServeRaw([&](int fd) {
            TestServer::ReadRequest(fd, 50);
            TestServer::WriteAll(fd, full.substr(0, sent));
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        });
        std::string reply, error;
        EXPECT_FALSE(Exchange("1001&AB", &reply, &error)) << sent;
        EXPECT_EQ("NetWork Recv Error code(104)", error) << sent;
        CLoginProcess login;
        EXPECT_FALSE(login.Query(true)) << sent;
        EXPECT_EQ("NetWork Recv Error code(104)", login.m_strError) << sent;
        EXPECT_EQ("", login.m_strToken) << sent;
        // The failure belongs to the transport: no reply was judged, so no refusal is recorded and
        // no token is taken from the part.
        EXPECT_EQ(EReplyRefusal::kNone, login.m_eRefusal) << sent;
    }
}

TEST_F(TransportTest, ZeroByteEndsTheReplyText) {
    ServeRaw([](int fd) {
        TestServer::ReadRequest(fd, 50);
        // The explicit length of 7 keeps the zero byte and the "EF" after it; without it the
        // string would end at "ABCD".
        TestServer::WriteAll(fd, std::string("ABCD\0EF", 7));
    });
    std::string reply, error;
    ASSERT_TRUE(Exchange("1003&AB", &reply, &error));
    EXPECT_EQ("ABCD", reply);
}

}  // namespace
