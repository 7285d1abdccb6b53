// Limits and URL rules shared by the HTTP downloader and the HTTP GET helper.
//
// Both only speak http:// and https:// (also after a redirect), follow a bounded number of
// redirects and keep TLS peer and host verification on. A redirect is followed only to the same
// host and port, or from http to https on the same host (at any port: the certificate then
// vouches for the host); one to another host or port, or from https back to http, ends the
// transfer with the redirect's status, so that whoever can answer one request of a host cannot
// send the client to a server of their choosing. A transfer is never left to hang on a dead
// peer: the connect phase has a bound, and a transfer that moves fewer than
// nLowSpeedBytesPerSecond bytes per second for nLowSpeedSeconds seconds is aborted (this
// covers a server that accepts and never answers as well as one that stalls mid-body).
#pragma once

#include <string>

namespace kavro::engine {

struct HttpTransferLimits {
    // Bound of name resolution plus TCP (and TLS) connect, in seconds. Must be >= 1.
    long nConnectTimeoutSeconds = 15;
    // Stall detection: abort when the rate stays below nLowSpeedBytesPerSecond for
    // nLowSpeedSeconds seconds (whole seconds, >= 1). Production: below 1 byte/s for 30 s.
    long nLowSpeedBytesPerSecond = 1;
    long nLowSpeedSeconds = 30;
    // Bound of the whole transfer in seconds, redirects included; 0 means none (the stall
    // detection still holds).
    long nTotalTimeoutSeconds = 0;
    // Redirects followed before the transfer fails.
    long nMaxRedirects = 5;
    // CA certificates in PEM for https; empty uses libcurl's built-in store. A platform whose
    // libcurl has no usable default store (Android) must name its bundle here.
    std::string strCaBundlePath;
};

// True when strUrl parses as an absolute http:// or https:// URL. Otherwise false with a short
// reason in *pstrError (the URL itself is not repeated: it may carry credentials).
bool IsAllowedHttpUrl(const std::string& strUrl, std::string* pstrError);

// True when a response of strFrom (an http:// or https:// URL) may send the client on to strTo:
// the same host (compared without case) and port (the scheme's default when none is given),
// or from http to https on the same host. Otherwise false with the reason in *pstrWhy
// ("redirect to another host refused (evil.example:80)"). Both URLs must parse; a scheme other
// than http and https is refused too.
bool IsAllowedRedirect(const std::string& strFrom, const std::string& strTo, std::string* pstrWhy);

}  // namespace kavro::engine
