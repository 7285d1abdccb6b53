// Synchronous HTTP GET of a small text (the console's version list).
//
// Blocks the calling thread for at most the configured bounds: production defaults are a 10 s
// connect bound, a 20 s bound on the whole request and a stall abort after 10 s below 1 byte/s.
// Only http:// and https:// URLs are fetched (also after a redirect, at most 3 redirects, each to
// the same host as http_common.h says); TLS verification stays on. The body is collected in memory
// up to nMaxBodyBytes; a larger body (announced or received) fails the request rather than being
// cut. Thread-safe: every call uses its own libcurl handle.
#pragma once

#include <cstddef>
#include <string>

#include "engine/http/http_common.h"

namespace kavro::engine {

struct HttpGetOptions {
    HttpTransferLimits limits{/*connect*/ 10,  /*low speed*/ 1,
                              /*for*/ 10,      /*total*/ 20,
                              /*redirects*/ 3, /*CA bundle*/ {}};
    size_t nMaxBodyBytes = 64 * 1024;
};

struct HttpGetResult {
    bool bOk = false;      // transfer completed with a 2xx status and a body within the cap
    long nStatus = 0;      // status of the last response, 0 when none arrived
    std::string strBody;   // the body when bOk, else empty (an error page is not the data)
    std::string strError;  // empty when bOk: libcurl's error text, "HTTP status N", the cap
                           // ("response body larger than N bytes") or the URL refusal
};

HttpGetResult HttpGetText(const std::string& strUrl, const HttpGetOptions& options = {});

}  // namespace kavro::engine
