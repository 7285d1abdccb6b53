// Two uploads at once, as the recording sweep and the log upload do: each over its own
// connection, both whole (run under ThreadSanitizer for the library's shared state).
#include <gtest/gtest.h>

#include <thread>

#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "tests/recording/recording_test_env.h"

namespace kavro::sshtest {
namespace {

TEST(SftpConcurrentTest, TwoUploadsAtOnceBothArriveWhole) {
    CEmbeddedSftpServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    CLogCapture log;
    UseShortSftpLimits(10000);
    UseEmbeddedServer(server);
    CTempFolder local("kavro-rec-local");
    std::string contents[2];
    bool results[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        contents[i] = std::string(3 * 1000 * 1000 + i, static_cast<char>('a' + i));
        ASSERT_TRUE(WriteFile(local.Path() + "/" + std::to_string(i), contents[i]));
    }
    // Both threads start their first libssh2 call together: the one-time set-up is raced too.
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            int32_t code = 0;
            results[i] = SFTPClient().SFTPUploadData(
                "127.0.0.1", local.Path() + "/" + std::to_string(i), "/upload-" + std::to_string(i),
                static_cast<int64_t>(contents[i].size()), code);
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i]) << log.Since();
        EXPECT_EQ(ReadFile(server.Root() + "/upload-" + std::to_string(i)), contents[i]);
    }
    TimeLimits().Reset();
    ClearSftpAccount();
}

}  // namespace
}  // namespace kavro::sshtest
