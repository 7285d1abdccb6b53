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

// Sets the rules every transfer of this library obeys: http/https only (also for redirects),
// bounded redirects, TLS verification on, connect and stall bounds, no signals (transfers run
// on worker threads). Returns the first failing setopt code, or CURLE_OK.
CURLcode ApplyTransferLimits(CURL* pCurl, const HttpTransferLimits& limits);

// The most specific text for a failed transfer: libcurl's error buffer when it says something,
// else the generic text of the code.
std::string CurlErrorText(CURLcode code, const char* szErrorBuffer);

inline bool IsSuccessStatus(long nStatus) {
    return nStatus >= 200 && nStatus < 300;
}

}  // namespace kavro::engine::http_detail
