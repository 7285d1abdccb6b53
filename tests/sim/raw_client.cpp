/*
 * Talks to the simulator over plain loopback sockets, and builds or decrypts message text with the
 * project's own cipher. An exchange connects, sends its parts with optional pauses, and then
 * collects bytes until the server closes or a single deadline passes. Failures are reported in the
 * returned values and not as test failures, so the caller decides what they mean.
 */
#include "tests/sim/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "protocol/aes_encrypt.h"
#include "tests/sim/sim_process.h"

namespace kavro::simtest {

int ConnectClient(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // When socket() itself failed, fd is already negative and is returned as it is; only a failed
    // connect leaves a descriptor to close.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

RawResult RawExchange(int port, const std::vector<std::string>& parts, int pauseMs, int waitMs) {
    RawResult result;
    const int fd = ConnectClient(port);
    if (fd < 0) {
        return result;
    }
    result.connected = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 && pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
        size_t sent = 0;
        while (sent < parts[i].size()) {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns writing to a
            // closed connection into an error return, where SIGPIPE would end the whole test
            // program.
            const ssize_t n =
                ::send(fd, parts[i].data() + sent, parts[i].size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                // This leaves only the inner loop, so whatever the server answered before it
                // stopped reading is still collected below.
                break;
            }
            sent += static_cast<size_t>(n);
        }
    }
    // The deadline covers the whole reading phase and the time left is worked out anew on each
    // pass, so a server that trickles bytes cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            break;
        }
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) {
            break;
        }
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Both an orderly close (0) and an error such as a reset (-1) count as the server ending
        // the connection.
        if (n <= 0) {
            result.closedByServer = true;
            break;
        }
        result.received.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return result;
}

std::string DecryptReply(const std::string& hex) {
    if (!CAESEncrypt::IsWellFormedHex(hex)) {
        return {};
    }
    CAESEncrypt cipher;
    cipher.Initialize(kTestKey);
    return cipher.Decrypt(hex);
}

std::string Wire(const std::string& code, const std::string& plain, const std::string& key) {
    CAESEncrypt cipher;
    cipher.Initialize(key.empty() ? kTestKey : key);
    return code + "&" + cipher.Encrypt(plain);
}

}  // namespace kavro::simtest
