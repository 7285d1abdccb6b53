// A fixture that points the console's server environment at a local test peer and collects
// the application log of the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/server_env.h"
#include "tests/protocol/test_server.h"

namespace kavro::test {

// Has exactly the 16 characters that a protocol key must have, so SetUp can insist that it is
// accepted.
inline const std::string kTestKey = "KavroTestKey0001";

// Keeps one peer at a time in m_server. The server environment, session values and time limits it
// sets are global, so a test must install its peer with Serve or ServeRaw before it sends a
// request.
class PeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(g_SrvEnv.SetProtocolKey(kTestKey, nullptr));
        g_SrvEnv.SetAddress("127.0.0.1");
        // These values appear in the common part of work requests, as 0000&agent01svc01kim&TKN&.
        g_strUserID.Set("agent01");
        g_strSVCID.Set("svc01");
        g_strAgentNm.Set("kim");
        g_strToken.Set("TKN");
        TimeLimits().nBusyReleaseSleepMs = 1;
        TimeLimits().nRecvMs = 3000;
        TimeLimits().nSendMs = 3000;
        TimeLimits().nConnectSeconds = 2;
        // The process id and test name keep test processes that run side by side out of each
        // other's logs.
        m_logDir = std::filesystem::temp_directory_path() /
                   ("kavro_peer_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_logDir);
        std::filesystem::create_directories(m_logDir);
        g_strLogDir.Set(m_logDir.string());
    }
    void TearDown() override {
        // The peer goes first, so that its handler is gone before the limits and the log directory
        // are taken away.
        m_server.reset();
        TimeLimits().Reset();
        g_strLogDir.Set("");
        std::filesystem::remove_all(m_logDir);
    }

    // Starts a peer that answers every request with reply(workCode, plainRequest); the reply
    // is sent as given (use Enc for a well-formed one).
    void Serve(std::function<std::string(const std::string&, const std::string&)> reply) {
        // The handler keeps its own copy of reply, but whatever reply captured by reference must
        // live as long as requests can arrive.
        m_server = std::make_unique<TestServer>([reply](int fd) {
            const std::string wire = TestServer::ReadRequest(fd);
            // The work code is the text before the first &, so 1005&<hex> gives 1005; without an &
            // the whole text is the code.
            const size_t amp = wire.find('&');
            std::string code = amp == std::string::npos ? wire : wire.substr(0, amp);
            std::string plain;
            // A request that does not decrypt reaches reply with an empty text, so the peer still
            // answers and the exception stays inside the handler.
            try {
                plain =
                    g_SrvEnv.Cipher().Decrypt(amp == std::string::npos ? "" : wire.substr(amp + 1));
            } catch (...) {
            }
            TestServer::WriteAll(fd, reply(code, plain));
        });
        g_SrvEnv.SetPort(m_server->Port());
    }
    void ServeRaw(TestServer::Behaviour behaviour) {
        m_server = std::make_unique<TestServer>(std::move(behaviour));
        g_SrvEnv.SetPort(m_server->Port());
    }

    static std::string Enc(const std::string& plain) { return g_SrvEnv.Cipher().Encrypt(plain); }

    // Opens the file anew on each call, so it sees what has been logged up to then; without a file
    // the result is empty.
    std::vector<std::string> LogLines() const {
        std::ifstream in(CurrentLogFilePath());
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l.size() > 13 ? l.substr(13) : l);  // drop the time stamp
        }
        return lines;
    }
    // Compares whole lines, so the expected text must be complete after the time stamp.
    bool Logged(const std::string& line) const {
        for (const auto& l : LogLines()) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TestServer> m_server;
    std::filesystem::path m_logDir;
};

}  // namespace kavro::test
