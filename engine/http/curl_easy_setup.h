// libcurl plumbing shared by the downloader and the GET helper (private to this library).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "engine/http/http_common.h"

namespace kavro::engine::http_detail {

struct CurlEasyDeleter {
    void operator()(CURL* pCurl) const { curl_easy_cleanup(pCurl); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;

// A new easy handle, after the process-wide libcurl initialisation (done once, thread-safe,
// never undone: the library lives as long as the process). Null when libcurl cannot allocate.
CurlEasyPtr NewEasyHandle();

// Sets the rules every transfer of this library obeys: http/https only, TLS verification on,
// connect and stall bounds, no signals (transfers run on worker threads). libcurl follows no
// redirect itself: PerformFollowingRedirects does. Returns the first failing setopt code, or
// CURLE_OK.
CURLcode ApplyTransferLimits(CURL* pCurl, const HttpTransferLimits& limits);

// Runs the transfer of strUrl on pCurl (set up with ApplyTransferLimits and its callbacks) and
// follows redirects itself: at most limits.nMaxRedirects, only to http and https, only as
// IsAllowedRedirect says, all within limits.nTotalTimeoutSeconds when that is set. The write
// callback sees the bodies of the redirects too (their status is 3xx). Returns libcurl's code
// of the last request; CURLE_TOO_MANY_REDIRECTS or CURLE_UNSUPPORTED_PROTOCOL (with the text in
// szErrorBuffer) when the redirects go too far. A refused redirect returns CURLE_OK with its
// 3xx status left as the response code and the reason in *pstrRefused; a redirect status
// without a target is simply the last response.
CURLcode PerformFollowingRedirects(CURL* pCurl, const std::string& strUrl,
                                   const HttpTransferLimits& limits, char* szErrorBuffer,
                                   std::string* pstrRefused);

// The most specific text for a failed transfer: libcurl's error buffer when it says something,
// else the generic text of the code.
std::string CurlErrorText(CURLcode code, const char* szErrorBuffer);

inline bool IsSuccessStatus(long nStatus) {
    return nStatus >= 200 && nStatus < 300;
}

}  // namespace kavro::engine::http_detail
