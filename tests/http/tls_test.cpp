// https keeps certificate and host-name verification on: a self-signed server is refused
// unless its certificate is named as the CA bundle, and then only under the name it carries.
// The TLS peer is the openssl command-line server, serving files of a scratch folder.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/http/http_downloader.h"
#include "engine/http/http_get.h"
#include "http_test_server.h"
#include "http_test_support.h"

extern char** environ;

namespace kavro::test {
namespace {

using engine::DownloadError;
using engine::DownloadTask;
using engine::HttpDownloader;

// Starts a program in strDir with its output in strDir/strLog; 0 on failure.
pid_t Spawn(const std::string& strDir, const std::string& strLog, std::vector<std::string> vtArgs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, strDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> vtArgv;
    for (auto& strArg : vtArgs) {
        vtArgv.push_back(strArg.data());
    }
    vtArgv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, vtArgv[0], &actions, nullptr, vtArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Waits for the child up to the limit, then kills it; returns its exit status or -1.
int WaitBounded(pid_t pid, std::chrono::seconds limit) {
    const auto tEnd = std::chrono::steady_clock::now() + limit;
    int nStatus = 0;
    while (std::chrono::steady_clock::now() < tEnd) {
        if (::waitpid(pid, &nStatus, WNOHANG) == pid) {
            return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &nStatus, 0);
    return -1;
}

bool Accepts(int nPort) {
    const int nFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(nPort));
    const bool bOk = ::connect(nFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(nFd);
    return bOk;
}

class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::UiThreadQueue::Instance().Clear();
        ASSERT_TRUE(m_dir.Ok());
        m_strCert = m_dir.File("cert.pem");
        const pid_t keygen = Spawn(
            m_dir.File(""), m_dir.File("openssl.log"),
            {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (keygen == 0 || WaitBounded(keygen, std::chrono::seconds(20)) != 0) {
            GTEST_SKIP() << "the openssl command is needed for a TLS peer";
        }
        m_strBody = RandomBytes(300000, 11);
        WriteWholeFile(m_dir.File("pkg.bin"), m_strBody);
        m_nPort = UnusedLoopbackPort();
        m_server = Spawn(m_dir.File(""), m_dir.File("openssl.log"),
                         {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(m_nPort),
                          "-cert", "cert.pem", "-key", "key.pem", "-WWW", "-quiet"});
        ASSERT_NE(m_server, 0);
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Accepts(m_nPort) && std::chrono::steady_clock::now() < tEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(Accepts(m_nPort)) << ReadWholeFile(m_dir.File("openssl.log"));
    }

    void TearDown() override {
        if (m_server != 0) {
            ::kill(m_server, SIGTERM);
            WaitBounded(m_server, std::chrono::seconds(5));
        }
        engine::UiThreadQueue::Instance().Clear();
    }

    std::string Url(const char* szHost) const {
        return std::string("https://") + szHost + ":" + std::to_string(m_nPort) + "/pkg.bin";
    }

    // Downloads over TLS; returns the error code (0 on success) and the libcurl code.
    std::pair<int, int> Download(const std::string& strUrl, const std::string& strCa) {
        engine::HttpDownloadOptions options;
        options.limits.strCaBundlePath = strCa;
        options.limits.nLowSpeedSeconds = 5;
        int nCode = -1;
        int nInternal = 0;
        HttpDownloader downloader(
            {nullptr, [&](const DownloadTask&) { nCode = 0; },
             [&](const DownloadTask&, int nErr, int nErrInternal, const std::string&) {
                 nCode = nErr;
                 nInternal = nErrInternal;
             }},
            options);
        downloader.StartFileTask(strUrl, m_dir.File("out.bin"));
        EXPECT_TRUE(DrainUntil([&] { return nCode >= 0; }));
        return {nCode, nInternal};
    }

    ScratchDir m_dir;
    std::string m_strCert;
    std::string m_strBody;
    int m_nPort = 0;
    pid_t m_server = 0;
};

TEST_F(TlsTest, DownloaderVerifiesTheServerCertificateAndName) {
    const auto untrusted = Download(Url("127.0.0.1"), "");
    EXPECT_EQ(untrusted.first, static_cast<int>(DownloadError::kNetwork));
    EXPECT_EQ(untrusted.second, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(FileExists(m_dir.File("out.bin")));

    const auto wrongName = Download(Url("localhost"), m_strCert);
    EXPECT_EQ(wrongName.first, static_cast<int>(DownloadError::kNetwork));
    EXPECT_EQ(wrongName.second, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(FileExists(m_dir.File("out.bin")));

    const auto trusted = Download(Url("127.0.0.1"), m_strCert);
    EXPECT_EQ(trusted.first, 0);
    EXPECT_TRUE(ReadWholeFile(m_dir.File("out.bin")) == m_strBody);
}

TEST_F(TlsTest, AStepUpFromHttpToHttpsOnTheSameHostIsFollowed) {
    // The plain server sends the client on to the TLS server: the same host at another port.
    HttpTestServer plain;
    plain.SetRoute("/pkg", {302, "", {"Location: " + Url("127.0.0.1")}});
    const auto followed = Download(plain.Url("/pkg"), m_strCert);
    EXPECT_EQ(followed.first, 0) << followed.second;
    EXPECT_TRUE(ReadWholeFile(m_dir.File("out.bin")) == m_strBody);
}

TEST_F(TlsTest, GetVerifiesTheServerCertificate) {
    const auto untrusted = engine::HttpGetText(Url("127.0.0.1"));
    EXPECT_FALSE(untrusted.bOk);
    EXPECT_NE(untrusted.strError.find("certificate"), std::string::npos) << untrusted.strError;

    engine::HttpGetOptions options;
    options.nMaxBodyBytes = m_strBody.size();
    options.limits.strCaBundlePath = m_strCert;
    const auto trusted = engine::HttpGetText(Url("127.0.0.1"), options);
    EXPECT_TRUE(trusted.bOk) << trusted.strError;
    EXPECT_TRUE(trusted.strBody == m_strBody);
}

}  // namespace
}  // namespace kavro::test
