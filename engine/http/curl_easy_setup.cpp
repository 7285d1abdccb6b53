/*
 * Prepares libcurl handles and follows redirects one hop at a time, under its own rules.
 * ApplyTransferLimits turns libcurl's redirect following off; PerformFollowingRedirects then runs
 * each hop, asks IsAllowedRedirect about the next address and sets it on the same handle. Both the
 * redirect rules and the URL check use libcurl's own URL parser, so an address is judged as the
 * transfer will read it. Failures come back as a CURLcode with an error text, but a refused
 * redirect comes back as CURLE_OK with a separate reason.
 */
#include "engine/http/curl_easy_setup.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace kavro::engine::http_detail {
namespace {

// Threads that ask for their first handle at the same time wait here for one initialisation.
void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlUrlDeleter {
    void operator()(CURLU* pUrl) const { curl_url_cleanup(pUrl); }
};

std::string Lowercase(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char above 127 can be; hence the
        // cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDeleter>;

// One part of a parsed URL ("" when it has none).
std::string UrlPart(CURLU* pUrl, CURLUPart part, unsigned int flags = 0) {
    char* szPart = nullptr;
    if (curl_url_get(pUrl, part, &szPart, flags) != CURLUE_OK || szPart == nullptr) {
        return {};
    }
    // libcurl allocates the part for the caller, so it is copied and then given back with
    // curl_free.
    std::string text = szPart;
    curl_free(szPart);
    return text;
}

// Scheme, host and port of a URL, lowercased; false when it does not parse.
struct COrigin {
    std::string strScheme;
    std::string strHost;
    std::string strPort;
};
bool ParseOrigin(const std::string& strUrl, COrigin* pOrigin) {
    CurlUrlPtr pUrl(curl_url());
    // c_str() would end at an embedded NUL, and only the front of the text would be checked.
    if (!pUrl || strUrl.find('\0') != std::string::npos ||
        curl_url_set(pUrl.get(), CURLUPART_URL, strUrl.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    pOrigin->strScheme = Lowercase(UrlPart(pUrl.get(), CURLUPART_SCHEME));
    pOrigin->strHost = Lowercase(UrlPart(pUrl.get(), CURLUPART_HOST));
    // The scheme's default port is filled in, so https with no port and https with :443 compare
    // equal.
    pOrigin->strPort = UrlPart(pUrl.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    return !pOrigin->strScheme.empty() && !pOrigin->strHost.empty();
}

// Other 3xx answers, such as 304, end the transfer as ordinary responses.
bool IsRedirectStatus(long nStatus) {
    return nStatus == 301 || nStatus == 302 || nStatus == 303 || nStatus == 307 || nStatus == 308;
}

// Cuts longer text to CURL_ERROR_SIZE, terminator included, so the buffer must have at least that
// size.
void SetErrorText(char* szErrorBuffer, const std::string& strText) {
    if (szErrorBuffer != nullptr) {
        std::snprintf(szErrorBuffer, CURL_ERROR_SIZE, "%s", strText.c_str());
    }
}

}  // namespace

CurlEasyPtr NewEasyHandle() {
    EnsureCurlGlobalInit();
    return CurlEasyPtr(curl_easy_init());
}

CURLcode ApplyTransferLimits(CURL* pCurl, const HttpTransferLimits& limits) {
    // Zero does not mean "at once" to libcurl: it selects the default connect timeout and switches
    // the low-speed check off. Values below 1 therefore become 1.
    const auto atLeastOne = [](long n) { return n < 1 ? 1L : n; };
    CURLcode rc = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
        // After the first failure the remaining options are skipped, and that first code is
        // returned.
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(pCurl, option, value);
        }
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are checked and followed by PerformFollowingRedirects.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.strCaBundlePath.empty()) {
        set(CURLOPT_CAINFO, limits.strCaBundlePath.c_str());
    }
    set(CURLOPT_CONNECTTIMEOUT, atLeastOne(limits.nConnectTimeoutSeconds));
    set(CURLOPT_LOW_SPEED_LIMIT, atLeastOne(limits.nLowSpeedBytesPerSecond));
    set(CURLOPT_LOW_SPEED_TIME, atLeastOne(limits.nLowSpeedSeconds));
    set(CURLOPT_TIMEOUT, limits.nTotalTimeoutSeconds < 0 ? 0L : limits.nTotalTimeoutSeconds);
    return rc;
}

// Expects a handle set up by ApplyTransferLimits; with libcurl following redirects itself, the
// checks here would not see the hops. On a refusal the handle still holds the redirect response
// and the result is CURLE_OK, so the caller has to look at *pstrRefused, which is written in that
// case only.
CURLcode PerformFollowingRedirects(CURL* pCurl, const std::string& strUrl,
                                   const HttpTransferLimits& limits, char* szErrorBuffer,
                                   std::string* pstrRefused) {
    using Clock = std::chrono::steady_clock;
    const long nMaxRedirects = std::max(0L, limits.nMaxRedirects);
    const bool bBounded = limits.nTotalTimeoutSeconds > 0;
    // One deadline covers the whole chain: with a limit of 30 s and a first hop of 12 s, the
    // second gets 18 s.
    const Clock::time_point tEnd = Clock::now() + std::chrono::seconds(limits.nTotalTimeoutSeconds);
    std::string strCurrent = strUrl;
    for (long nFollowed = 0;; ++nFollowed) {
        CURLcode rc = curl_easy_setopt(pCurl, CURLOPT_URL, strCurrent.c_str());
        if (rc == CURLE_OK && bBounded) {
            const auto nLeftMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count();
            // Must be caught here, because a CURLOPT_TIMEOUT_MS of 0 means no limit.
            if (nLeftMs <= 0) {
                SetErrorText(szErrorBuffer, "the transfer took longer than " +
                                                std::to_string(limits.nTotalTimeoutSeconds) + " s");
                return CURLE_OPERATION_TIMEDOUT;
            }
            rc = curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, static_cast<long>(nLeftMs));
        }
        if (rc == CURLE_OK) {
            rc = curl_easy_perform(pCurl);
        }
        long nStatus = 0;
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
        char* szNext = nullptr;
        // libcurl gives the absolute address, with a relative Location already resolved against
        // the current URL.
        curl_easy_getinfo(pCurl, CURLINFO_REDIRECT_URL, &szNext);
        if (rc != CURLE_OK || !IsRedirectStatus(nStatus) || szNext == nullptr) {
            return rc;
        }
        // The pointer belongs to the handle and lasts only until its next transfer, so the text is
        // copied.
        const std::string strNext = szNext;
        COrigin next;
        if (!ParseOrigin(strNext, &next) ||
            (next.strScheme != "http" && next.strScheme != "https")) {
            SetErrorText(szErrorBuffer,
                         "Protocol \"" + next.strScheme +
                             "\" not supported for a redirect (only http and https)");
            return CURLE_UNSUPPORTED_PROTOCOL;
        }
        std::string strWhy;
        if (!IsAllowedRedirect(strCurrent, strNext, &strWhy)) {
            if (pstrRefused != nullptr) {
                *pstrRefused = strWhy;
            }
            return CURLE_OK;
        }
        // With a maximum of 2, hops 0 and 1 are followed and a third redirect fails. A refused
        // redirect is reported as refused even when the maximum is reached.
        if (nFollowed >= nMaxRedirects) {
            SetErrorText(szErrorBuffer,
                         "Maximum (" + std::to_string(nMaxRedirects) + ") redirects followed");
            return CURLE_TOO_MANY_REDIRECTS;
        }
        strCurrent = strNext;
    }
}

std::string CurlErrorText(CURLcode code, const char* szErrorBuffer) {
    // The buffer's text names the details of this failure; the general text for the code is the
    // fallback.
    if (szErrorBuffer != nullptr && szErrorBuffer[0] != '\0') {
        return szErrorBuffer;
    }
    return curl_easy_strerror(code);
}

}  // namespace kavro::engine::http_detail

namespace kavro::engine {

bool IsAllowedHttpUrl(const std::string& strUrl, std::string* pstrError) {
    std::string strError;
    bool bAllowed = false;
    std::unique_ptr<CURLU, http_detail::CurlUrlDeleter> pUrl(curl_url());
    if (strUrl.empty()) {
        strError = "empty URL";
    } else if (strUrl.find('\0') != std::string::npos) {
        strError = "invalid URL (embedded NUL)";
    } else if (!pUrl) {
        // Tested before the parse below, which needs the handle.
        strError = "out of memory";
    } else if (CURLUcode urc = curl_url_set(pUrl.get(), CURLUPART_URL, strUrl.c_str(), 0);
               urc != CURLUE_OK) {
        strError = std::string("invalid URL (") + curl_url_strerror(urc) + ")";
    } else {
        char* szScheme = nullptr;
        if (curl_url_get(pUrl.get(), CURLUPART_SCHEME, &szScheme, 0) != CURLUE_OK || !szScheme) {
            strError = "invalid URL (no scheme)";
        } else {
            const std::string strScheme = http_detail::Lowercase(szScheme);
            curl_free(szScheme);
            // The parser may accept further schemes that libcurl knows, so a URL that parses is
            // not yet allowed.
            bAllowed = strScheme == "http" || strScheme == "https";
            if (!bAllowed) {
                strError = "unsupported URL scheme \"" + strScheme + "\" (only http and https)";
            }
        }
    }
    if (pstrError != nullptr) {
        *pstrError = bAllowed ? std::string() : strError;
    }
    return bAllowed;
}

// The tests run in order and the first that matches gives the reason; an empty reason means
// allowed. The host must stay the same, and a subdomain counts as another host.
bool IsAllowedRedirect(const std::string& strFrom, const std::string& strTo, std::string* pstrWhy) {
    http_detail::COrigin from;
    http_detail::COrigin to;
    std::string strWhy;
    const auto web = [](const http_detail::COrigin& o) {
        return o.strScheme == "http" || o.strScheme == "https";
    };
    if (!http_detail::ParseOrigin(strFrom, &from) || !web(from)) {
        strWhy = "redirect from an address that is not http or https";
    } else if (!http_detail::ParseOrigin(strTo, &to) || !web(to)) {
        strWhy = "redirect to an address that is not http or https refused";
    } else if (to.strHost != from.strHost) {
        strWhy = "redirect to another host refused (" + to.strHost + ":" + to.strPort + ")";
    } else if (from.strScheme == "https" && to.strScheme == "http") {
        // The port is compared only within one scheme, since a step from http to https normally
        // changes it, as from 80 to 443. So http on 8080 may lead to https on 8443, but not to
        // http on 8081.
        strWhy = "redirect from https to http refused";
    } else if (from.strScheme == to.strScheme && to.strPort != from.strPort) {
        strWhy = "redirect to another port refused (" + to.strHost + ":" + to.strPort + ")";
    }
    if (pstrWhy != nullptr) {
        *pstrWhy = strWhy;
    }
    return strWhy.empty();
}

}  // namespace kavro::engine
