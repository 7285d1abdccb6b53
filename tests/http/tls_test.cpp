// https keeps certificate and host-name verification on: a self-signed server is refused
// unless its certificate is named as the CA bundle, and then only under the name it carries.
// The TLS peer is the openssl command-line server, serving files of a scratch folder.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "engine/http/http_downloader.h"
#include "engine/http/http_get.h"
#include "http_test_server.h"
#include "http_test_support.h"
#include "tests/support/child_process.h"

namespace kavro::test {
namespace {

using engine::DownloadError;
using engine::DownloadTask;
using engine::HttpDownloader;

// SetUp makes a self-signed certificate and a body file in a scratch folder and starts the openssl
// server there, so the relative file names on its command line and the path /pkg.bin both resolve
// in that folder.
class TlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The queue is shared by the whole process, and the callbacks of Download refer to its
        // local variables, so nothing left over may run in a later test.
        engine::UiThreadQueue::Instance().Clear();
        ASSERT_TRUE(m_dir.Ok());
        m_strCert = m_dir.File("cert.pem");
        const testsupport::CRunResult keygen = testsupport::RunChild(
            {.argv = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                      "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "key.pem", "-out",
                      "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                      "subjectAltName=IP:127.0.0.1"},
             .workDir = m_dir.File("")},
            20000);
        // A machine on which this command fails skips the tests instead of failing them.
        if (keygen.status != 0) {
            GTEST_SKIP() << "the openssl command is needed for a TLS peer: " << keygen.out
                         << keygen.err;
        }
        m_strBody = RandomBytes(300000, 11);
        WriteWholeFile(m_dir.File("pkg.bin"), m_strBody);
        // On port 0; it announces the port once it listens ("ACCEPT 127.0.0.1:PORT").
        std::string strError;
        ASSERT_TRUE(m_server.Start({.argv = {"openssl", "s_server", "-accept", "127.0.0.1:0",
                                             "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                                    .workDir = m_dir.File("")},
                                   &strError))
            << strError;
        std::string strLine;
        // Waiting for the announcement gives the chosen port and keeps a test from connecting
        // before the server listens.
        ASSERT_TRUE(m_server.WaitForLine("ACCEPT ", 10000, &strLine, &strError)) << strError;
        m_nPort = testsupport::PortOfLine(strLine);
        ASSERT_GT(m_nPort, 0) << strLine;
        ASSERT_TRUE(m_server.CopyOutputTo(m_dir.File("openssl.log"), &strError)) << strError;
    }

    void TearDown() override {
        m_server.Stop(5000);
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
        // -1 means that no callback has run yet. DrainUntil waits for it to change; if the time
        // runs out, -1 is returned and matches none of the expected codes.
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
    testsupport::CChildProcess m_server;
};

// The three downloads share one target file. The two that must fail run first, so the absence of
// out.bin shows that they left nothing behind.
TEST_F(TlsTest, DownloaderVerifiesTheServerCertificateAndName) {
    const auto untrusted = Download(Url("127.0.0.1"), "");
    EXPECT_EQ(untrusted.first, static_cast<int>(DownloadError::kNetwork));
    EXPECT_EQ(untrusted.second, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_FALSE(FileExists(m_dir.File("out.bin")));

    // The certificate is trusted here and the server is the same, which leaves the name in the URL
    // as the reason for the refusal.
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
    // Both servers listen on ports of their own, so this redirect changes the port as well as the
    // scheme, which the step up to https allows.
    plain.SetRoute("/pkg", {302, "", {"Location: " + Url("127.0.0.1")}});
    const auto followed = Download(plain.Url("/pkg"), m_strCert);
    EXPECT_EQ(followed.first, 0) << followed.second;
    EXPECT_TRUE(ReadWholeFile(m_dir.File("out.bin")) == m_strBody);
}

TEST_F(TlsTest, GetVerifiesTheServerCertificate) {
    const auto untrusted = engine::HttpGetText(Url("127.0.0.1"));
    EXPECT_FALSE(untrusted.bOk);
    // The test looks for a single word because the full text of a certificate error depends on the
    // TLS library behind libcurl.
    EXPECT_NE(untrusted.strError.find("certificate"), std::string::npos) << untrusted.strError;

    engine::HttpGetOptions options;
    // The cap equals the body, 300000 bytes, so the download just fits.
    options.nMaxBodyBytes = m_strBody.size();
    options.limits.strCaBundlePath = m_strCert;
    const auto trusted = engine::HttpGetText(Url("127.0.0.1"), options);
    EXPECT_TRUE(trusted.bOk) << trusted.strError;
    EXPECT_TRUE(trusted.strBody == m_strBody);
}

}  // namespace
}  // namespace kavro::test
