// The synchronous GET helper of the version-list fetch against a loopback HTTP server.
#include <gtest/gtest.h>

#include "engine/http/http_get.h"
#include "http_test_server.h"

namespace kavro::test {
namespace {

using engine::HttpGetOptions;
using engine::HttpGetText;
using Framing = HttpRoute::Framing;
using Fault = HttpRoute::Fault;

// Only the body limit is set; the other options keep their defaults, so a case built with this
// differs from a plain call in its cap alone.
HttpGetOptions SmallCap(size_t nCap) {
    HttpGetOptions options;
    options.nMaxBodyBytes = nCap;
    return options;
}

// GoogleTest builds a new fixture for each test, so routes, request counts and the port are not
// shared between tests. The server's destructor stops its threads even when an expectation has
// failed.
class HttpGetTest : public ::testing::Test {
  protected:
    HttpTestServer m_server;
};

TEST_F(HttpGetTest, ReturnsBodyAndStatus) {
    const std::string strVersions = "1.0.1, 1.0.2\r\n";
    // Random bytes can include NUL, CR or LF, so the body compares equal only if it is carried by
    // length and not treated as C text.
    const std::string strAtCap = RandomBytes(1000, 8);
    const struct {
        const char* szName;
        HttpRoute route;
        // The cap is inclusive: 1000 bytes pass with a cap of 1000, while the next test expects
        // 1001 to be refused.
        size_t nCap;
    } kCases[] = {{"version list", {200, strVersions}, 64 * 1024},
                  {"exactly the cap", {200, strAtCap}, 1000},
                  {"chunked at the cap", {200, strAtCap, {}, Framing::kChunked}, 1000},
                  {"empty", {200, ""}, 16}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_server.SetRoute("/pdscrmv3/version.htm", c.route);
        const auto result = HttpGetText(m_server.Url("/pdscrmv3/version.htm"), SmallCap(c.nCap));
        EXPECT_TRUE(result.bOk) << result.strError;
        EXPECT_EQ(result.nStatus, 200);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the binary bodies into the
        // log.
        EXPECT_TRUE(result.strBody == c.route.strBody);
        EXPECT_EQ(result.strError, "");
    }
}

TEST_F(HttpGetTest, RefusesBodyOverTheCap) {
    // One byte over the cap of 1000 is the smallest body that has to be refused.
    const std::string strBig = RandomBytes(1001, 4);
    const struct {
        const char* szName;
        Framing eFraming;
    } kCases[] = {{"announced length", Framing::kContentLength},
                  {"chunked", Framing::kChunked},
                  {"until close", Framing::kUntilClose}};
    // Only Content-Length gives the size before the body. With the other two framings the excess
    // shows only as data arrives, so the cap has to hold during the transfer as well.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_server.SetRoute("/v", {200, strBig, {}, c.eFraming});
        const auto result = HttpGetText(m_server.Url("/v"), SmallCap(1000));
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strBody, "");
        EXPECT_EQ(result.strError, "response body larger than 1000 bytes");
    }
}

TEST_F(HttpGetTest, NonSuccessStatusIsAnErrorWithItsCode) {
    const struct {
        int nStatus;
        std::string strBody;
    } kCases[] = {{404, "<html>1.0.1,1.0.2</html>"}, {500, RandomBytes(5000, 2)}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nStatus);
        m_server.SetRoute("/v", {c.nStatus, c.strBody});
        const auto result = HttpGetText(m_server.Url("/v"), SmallCap(1000));
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.nStatus, c.nStatus);
        EXPECT_EQ(result.strBody, "") << "an error page must not pass for the version list";
        // The 500 page has 5000 bytes against a cap of 1000, yet the expected text names the
        // status, so the status takes precedence over the size error.
        EXPECT_EQ(result.strError, "HTTP status " + std::to_string(c.nStatus));
    }
}

TEST_F(HttpGetTest, DeadOrStalledServerFailsWithinBound) {
    const std::string strBody = RandomBytes(20000, 1);
    // A count of 0 means that not even the status line is sent. In the next two routes the 5000
    // bytes include the head, so the client sees a valid start and then less than a quarter of the
    // 20000-byte body.
    m_server.SetRoute("/never", {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 0});
    m_server.SetRoute("/stall",
                      {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 5000});
    m_server.SetRoute("/cut",
                      {200, strBody, {}, Framing::kContentLength, Fault::kCloseAfter, 5000});
    HttpGetOptions options;
    // The server may hold a stalled connection for 60 seconds, so these client limits are what end
    // the first two cases.
    options.limits.nLowSpeedSeconds = 1;
    options.limits.nTotalTimeoutSeconds = 3;
    const std::string kUrls[] = {m_server.Url("/never"), m_server.Url("/stall"),
                                 m_server.Url("/cut"),
                                 "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/v"};
    for (const auto& strUrl : kUrls) {
        SCOPED_TRACE(strUrl);
        const auto result = HttpGetText(strUrl, options);
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strBody, "");
        EXPECT_FALSE(result.strError.empty());
    }
}

TEST_F(HttpGetTest, FetchesOnlyHttpAndHttpsUrls) {
    // A redirect to ftp:// (which libcurl follows by default) must fail with a clear text.
    m_server.SetRoute("/to-ftp", {302, "", {"Location: ftp://127.0.0.1:1/v"}});
    const struct {
        std::string strUrl;
        // Only a part of the message is matched. The address without a scheme has to fail too,
        // although libcurl by default would guess http for it.
        const char* szErrorPart;
    } kCases[] = {{"file:///etc/hostname", "\"file\""},
                  {"ftp://127.0.0.1/v", "\"ftp\""},
                  {"telnet://127.0.0.1:1", "\"telnet\""},
                  {"127.0.0.1/v", "invalid URL"},
                  {"", "empty URL"},
                  {m_server.Url("/to-ftp"), "\"ftp\" not supported"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.strUrl);
        const auto result = HttpGetText(c.strUrl);
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.strBody, "");
        EXPECT_NE(result.strError.find(c.szErrorPart), std::string::npos) << result.strError;
    }
    // One request shows that the redirect case reached the server and failed on the target in
    // Location, not on the first URL.
    EXPECT_EQ(m_server.Requests("/to-ftp"), 1);
}

}  // namespace
}  // namespace kavro::test
