/*
 * Creates and configures libcurl handles for the HTTP code and decides which URLs it may fetch. A
 * caller takes a handle from NewEasyHandle, passes it through ApplyTransferLimits before adding
 * its own options, and turns a failed code into text with CurlErrorText. IsAllowedHttpUrl needs no
 * easy handle, so a URL can be refused before a transfer starts.
 */
#include "engine/http/curl_easy_setup.h"

#include <cctype>
#include <mutex>

namespace kavro::engine::http_detail {
namespace {

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlUrlDeleter {
    void operator()(CURLU* pUrl) const { curl_url_cleanup(pUrl); }
};

std::string Lowercase(std::string text) {
    for (char& c : text) {
        // The cast matters: tolower is undefined for negative char values other than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

CurlEasyPtr NewEasyHandle() {
    EnsureCurlGlobalInit();
    return CurlEasyPtr(curl_easy_init());
}

CURLcode ApplyTransferLimits(CURL* pCurl, const HttpTransferLimits& limits) {
    // libcurl takes 0 as its default connect timeout, or as stall detection switched off, so
    // smaller values are raised to 1 to keep these bounds in force.
    const auto atLeastOne = [](long n) { return n < 1 ? 1L : n; };
    CURLcode rc = CURLE_OK;
    // The first failure sticks and the later options are skipped. curl_easy_setopt is variadic, so
    // number options must be passed as long, hence the L suffixes.
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(pCurl, option, value);
        }
    };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, limits.nMaxRedirects < 0 ? 0L : limits.nMaxRedirects);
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

std::string CurlErrorText(CURLcode code, const char* szErrorBuffer) {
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
        // c_str() would end at the NUL, so libcurl would judge only the text before it.
        strError = "invalid URL (embedded NUL)";
    } else if (!pUrl) {
        strError = "out of memory";
    } else if (CURLUcode urc = curl_url_set(pUrl.get(), CURLUPART_URL, strUrl.c_str(), 0);
               urc != CURLUE_OK) {
        // No flags are passed, so libcurl does not guess a missing scheme: "host/file" ends here.
        strError = std::string("invalid URL (") + curl_url_strerror(urc) + ")";
    } else {
        char* szScheme = nullptr;
        if (curl_url_get(pUrl.get(), CURLUPART_SCHEME, &szScheme, 0) != CURLUE_OK || !szScheme) {
            strError = "invalid URL (no scheme)";
        } else {
            // Schemes ignore case, so "HTTPS" must pass. The text is copied before libcurl's
            // string is freed.
            const std::string strScheme = http_detail::Lowercase(szScheme);
            curl_free(szScheme);
            bAllowed = strScheme == "http" || strScheme == "https";
            if (!bAllowed) {
                strError = "unsupported URL scheme \"" + strScheme + "\" (only http and https)";
            }
        }
    }
    // The reason is optional; on success a text left from an earlier call is cleared.
    if (pstrError != nullptr) {
        *pstrError = bAllowed ? std::string() : strError;
    }
    return bAllowed;
}

}  // namespace kavro::engine
