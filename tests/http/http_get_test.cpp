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

// Only the body cap departs from the defaults, so the timeouts and other limits of HttpGetOptions
// stay as they are for a caller who sets nothing.
HttpGetOptions SmallCap(size_t nCap) {
    HttpGetOptions options;
    options.nMaxBodyBytes = nCap;
    return options;
}

class HttpGetTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so routes and request counts start empty and
    // the port may differ; the destructor stops the server's threads.
    HttpTestServer m_server;
};

TEST_F(HttpGetTest, ReturnsBodyAndStatus) {
    const std::string strVersions = "1.0.1, 1.0.2\r\n";
    // The body is as long as the cap of its rows, 1000 bytes: the cap is inclusive. The next test
    // sends 1001 bytes and expects a refusal.
    const std::string strAtCap = RandomBytes(1000, 8);
    const struct {
        const char* szName;
        HttpRoute route;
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
        // Comparing inside EXPECT_TRUE keeps a failure from printing a thousand random bytes.
        EXPECT_TRUE(result.strBody == c.route.strBody);
        EXPECT_EQ(result.strError, "");
    }
}

TEST_F(HttpGetTest, RefusesBodyOverTheCap) {
    // One byte over the cap of 1000. The chunked and until-close replies announce no total, so
    // there the excess can show only while the bytes arrive; the result must be the same as for an
    // announced length.
    const std::string strBig = RandomBytes(1001, 4);
    const struct {
        const char* szName;
        Framing eFraming;
    } kCases[] = {{"announced length", Framing::kContentLength},
                  {"chunked", Framing::kChunked},
                  {"until close", Framing::kUntilClose}};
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
    // The 404 page fits the cap of 1000, while the 500 page has 5000 bytes and exceeds it. Both
    // must report the status, so the size error may not take its place.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nStatus);
        m_server.SetRoute("/v", {c.nStatus, c.strBody});
        const auto result = HttpGetText(m_server.Url("/v"), SmallCap(1000));
        EXPECT_FALSE(result.bOk);
        EXPECT_EQ(result.nStatus, c.nStatus);
        EXPECT_EQ(result.strBody, "") << "an error page must not pass for the version list";
        EXPECT_EQ(result.strError, "HTTP status " + std::to_string(c.nStatus));
    }
}

TEST_F(HttpGetTest, DeadOrStalledServerFailsWithinBound) {
    const std::string strBody = RandomBytes(20000, 1);
    // The fault offset counts the response head too: 0 sends nothing at all, while 5000 sends the
    // head and the first part of the 20000 announced bytes.
    m_server.SetRoute("/never", {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 0});
    m_server.SetRoute("/stall",
                      {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 5000});
    m_server.SetRoute("/cut",
                      {200, strBody, {}, Framing::kContentLength, Fault::kCloseAfter, 5000});
    // The server keeps a stalled connection open for up to 60 seconds, so it is these client
    // limits of 1 and 3 seconds that must end the two stalled requests.
    HttpGetOptions options;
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
        // The four failures differ in kind (silence, stall, early close, refused connection), so
        // the test asks for some text and does not pin the wording.
        EXPECT_FALSE(result.strError.empty());
    }
}

TEST_F(HttpGetTest, FetchesOnlyHttpAndHttpsUrls) {
    // A redirect to ftp:// (which libcurl follows by default) must fail with a clear text.
    m_server.SetRoute("/to-ftp", {302, "", {"Location: ftp://127.0.0.1:1/v"}});
    const struct {
        std::string strUrl;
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
    // One request shows that the first hop was made, so the refusal concerns the redirect target
    // and not the starting URL.
    EXPECT_EQ(m_server.Requests("/to-ftp"), 1);
}

TEST(RedirectRule, OnlyTheSameHostAndPortOrTheStepUpToHttps) {
    const struct {
        const char* szFrom;
        const char* szTo;
        const char* szRefusal;  // empty: allowed
    } kCases[] = {
        {"http://a.example/x", "http://a.example:80/y", ""},
        {"http://a.example/x", "http://A.Example/y?q=1", ""},
        {"http://a.example/x", "https://a.example/y", ""},
        {"http://a.example:8080/x", "https://a.example:8443/y", ""},
        {"https://a.example/x", "https://a.example:443/y", ""},
        {"http://[::1]:8080/x", "http://[::1]:8080/y", ""},
        {"https://a.example/x", "http://a.example/y", "redirect from https to http refused"},
        {"https://a.example:8443/x", "http://a.example:8443/y",
         "redirect from https to http refused"},
        {"http://a.example/x", "http://b.example/y",
         "redirect to another host refused (b.example:80)"},
        {"http://a.example/x", "https://a.example.evil/y",
         "redirect to another host refused (a.example.evil:443)"},
        {"http://a.example/x", "http://a.example@evil.example/y",
         "redirect to another host refused (evil.example:80)"},
        {"http://127.0.0.1:8080/x", "http://localhost:8080/y",
         "redirect to another host refused (localhost:8080)"},
        {"http://a.example:8080/x", "http://a.example:8081/y",
         "redirect to another port refused (a.example:8081)"},
        {"http://a.example/x", "http://a.example:8080/y",
         "redirect to another port refused (a.example:8080)"},
        {"https://a.example/x", "https://a.example:444/y",
         "redirect to another port refused (a.example:444)"},
        {"http://a.example/x", "ftp://a.example/y",
         "redirect to an address that is not http or https refused"},
        {"http://a.example/x", "not a url",
         "redirect to an address that is not http or https refused"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.szFrom) + " -> " + c.szTo);
        // The preset value shows that an allowed redirect clears the text: a function that left
        // strWhy alone would fail the comparison with "".
        std::string strWhy = "unset";
        EXPECT_EQ(engine::IsAllowedRedirect(c.szFrom, c.szTo, &strWhy), *c.szRefusal == '\0');
        EXPECT_EQ(strWhy, c.szRefusal);
    }
}

TEST_F(HttpGetTest, ARedirectToAnotherHostIsNotFollowed) {
    const std::string strPort = std::to_string(m_server.Port());
    m_server.SetRoute("/v", {200, "1.0.1"});
    m_server.SetRoute("/named", {302, "", {"Location: http://localhost:" + strPort + "/v"}});
    m_server.SetRoute("/same", {301, "", {"Location: /v"}});
    const auto refused = HttpGetText(m_server.Url("/named"));
    EXPECT_FALSE(refused.bOk);
    // A refused redirect keeps its own status, 302, and the reason is appended to the status text.
    EXPECT_EQ(refused.nStatus, 302);
    EXPECT_EQ(refused.strBody, "");
    EXPECT_EQ(refused.strError,
              "HTTP status 302: redirect to another host refused (localhost:" + strPort + ")");
    // This count must be read before the /same request below, which does end at /v and would raise
    // it to 1.
    EXPECT_EQ(m_server.Requests("/v"), 0);
    // The body of a redirect followed is not part of the answer.
    const auto followed = HttpGetText(m_server.Url("/same"));
    EXPECT_TRUE(followed.bOk) << followed.strError;
    EXPECT_EQ(followed.strBody, "1.0.1");
}

}  // namespace
}  // namespace kavro::test
