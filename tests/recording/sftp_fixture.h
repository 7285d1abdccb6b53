// The SSH server that the tests of one suite share (s_server): started once for the suite and
// stopped after it.
//   CSuiteServer<TServer, Base>  the server of the suite, any kind (COpenSshServer)
//   CSftpServerSuite<Base>       the embedded SFTP server, its fault switched off around every
//                                test
//   CSftpAccountSuite<Base, ms>  also the console's account of it for every test (user,
//                                password, pinned fingerprint, port) with short SFTP time limits
//                                (ms for a session), both removed after the test
// Base is ::testing::Test or a ::testing::TestWithParam. A suite that adds to SetUp calls its
// base's first: ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite::SetUp()).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "tests/recording/recording_test_env.h"

namespace kavro::sshtest {

template <typename TServer, typename Base = ::testing::Test>
class CSuiteServer : public Base {
  protected:
    static void SetUpTestSuite() {
        s_server = std::make_unique<TServer>();
        std::string error;
        ASSERT_TRUE(s_server->Start(&error)) << error;
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override { ASSERT_TRUE(s_server); }

    static inline std::unique_ptr<TServer> s_server;
};

template <typename Base = ::testing::Test>
class CSftpServerSuite : public CSuiteServer<CEmbeddedSftpServer, Base> {
  protected:
    using Suite = CSuiteServer<CEmbeddedSftpServer, Base>;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Suite::SetUp());
        Suite::s_server->SetFault("");
    }
    void TearDown() override {
        if (Suite::s_server) {
            Suite::s_server->SetFault("");
        }
    }
};

template <typename Base = ::testing::Test, int kSessionMs = 2000>
class CSftpAccountSuite : public CSftpServerSuite<Base> {
  protected:
    using Suite = CSftpServerSuite<Base>;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Suite::SetUp());
        UseShortSftpLimits(kSessionMs);
        UseEmbeddedServer(*Suite::s_server);
    }
    void TearDown() override {
        TimeLimits().Reset();
        ClearSftpAccount();
        Suite::TearDown();
    }
};

}  // namespace kavro::sshtest
