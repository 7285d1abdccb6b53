#include "engine/http/http_get.h"

#include <new>

#include "engine/http/curl_easy_setup.h"

namespace kavro::engine {
namespace {

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t kWriteAbort = CURL_WRITEFUNC_ERROR;
#else
// Zero works as an abort value because libcurl treats a return other than the chunk's size as a
// write error, and the chunks refused below are not empty.
constexpr size_t kWriteAbort = 0;
#endif

struct Collector {
    CURL* pCurl;
    size_t nMaxBytes;
    std::string strBody;
    bool bTooLarge = false;
    bool bNoMemory = false;
};

size_t OnBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto& c = *static_cast<Collector*>(pUser);
    const size_t nBytes = nSize * nCount;
    long nStatus = 0;
    curl_easy_getinfo(c.pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (nStatus >= 300 && nStatus < 400) {
        return nBytes;  // the body of a redirect: not the answer
    }
    if (nBytes > c.nMaxBytes - c.strBody.size()) {
        c.bTooLarge = true;
        return kWriteAbort;
    }
    try {
        c.strBody.append(pData, nBytes);
    } catch (const std::bad_alloc&) {
        c.bNoMemory = true;
        return kWriteAbort;
    }
    return nBytes;
}

}  // namespace

HttpGetResult HttpGetText(const std::string& strUrl, const HttpGetOptions& options) {
    HttpGetResult result;
    if (!IsAllowedHttpUrl(strUrl, &result.strError)) {
        return result;
    }
    http_detail::CurlEasyPtr pCurl = http_detail::NewEasyHandle();
    if (!pCurl) {
        result.strError = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return result;
    }
    CURL* pC = pCurl.get();
    Collector collector{pC, options.nMaxBodyBytes, {}};
    char szError[CURL_ERROR_SIZE] = {};
    CURLcode rc = http_detail::ApplyTransferLimits(pC, options.limits);
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(pC, option, value);
        }
    };
    set(CURLOPT_ERRORBUFFER, szError);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&collector));
    // Refuses an announced oversize body before any of it is read.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.nMaxBodyBytes));
    std::string strRefused;
    if (rc == CURLE_OK) {
        rc = http_detail::PerformFollowingRedirects(pC, strUrl, options.limits, szError,
                                                    &strRefused);
    }
    curl_easy_getinfo(pC, CURLINFO_RESPONSE_CODE, &result.nStatus);

    const bool bTooLarge = collector.bTooLarge || rc == CURLE_FILESIZE_EXCEEDED;
    const bool bBadStatus = result.nStatus != 0 && !http_detail::IsSuccessStatus(result.nStatus);
    if (bBadStatus && (rc == CURLE_OK || bTooLarge)) {
        // An error page, whatever its size, is reported as the status it came with.
        result.strError = "HTTP status " + std::to_string(result.nStatus);
        if (!strRefused.empty()) {
            result.strError += ": " + strRefused;
        }
    } else if (bTooLarge) {
        result.strError =
            "response body larger than " + std::to_string(options.nMaxBodyBytes) + " bytes";
    } else if (collector.bNoMemory) {
        result.strError = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    } else if (rc != CURLE_OK) {
        result.strError = http_detail::CurlErrorText(rc, szError);
    } else {
        result.bOk = true;
        result.strBody = std::move(collector.strBody);
    }
    return result;
}

}  // namespace kavro::engine
