/*
 * Answers where the version list and the package are fetched from: a configured URL if one is
 * held, otherwise an address built from g_strDBServerIP at the moment of the call.
 * SetUpdateEndpoint checks a URL before storing it, so the two getters return it without another
 * check. One mutex guards both stored URLs.
 */
#include "foundation/update_endpoints.h"

#include <mutex>

#include "foundation/session_globals.h"

namespace {

std::mutex g_EndpointMutex;
std::string g_strVersionUrl;  // guarded by g_EndpointMutex; empty: the default
std::string g_strPackageUrl;  // guarded by g_EndpointMutex; empty: the default

bool HasHttpScheme(const std::string& url, std::string* error) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.compare(0, prefix.size(), prefix) == 0) {
            if (url.size() == prefix.size() || url[prefix.size()] == '/') {
                *error = "has no host";
                return false;
            }
            if (url.find_first_of(" \t\r\n") != std::string::npos) {
                *error = "contains blanks or line breaks";
                return false;
            }
            return true;
        }
    }
    *error = "must start with http:// or https://";
    return false;
}

}  // namespace

bool IsValidUpdateUrl(const std::string& url, std::string* error) {
    return HasHttpScheme(url, error);
}

bool IsUpdateEndpointKey(const std::string& key) {
    return key == kUpdateVersionUrlKey || key == kUpdatePackageUrlKey;
}

bool SetUpdateEndpoint(const std::string& key, const std::string& url, std::string* error) {
    if (!IsUpdateEndpointKey(key)) {
        *error = "unknown update endpoint '" + key + "'";
        return false;
    }
    if (!url.empty() && !HasHttpScheme(url, error)) {
        return false;
    }
    // Locked only after the checks, so a refused URL leaves the earlier one in place.
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    (key == kUpdateVersionUrlKey ? g_strVersionUrl : g_strPackageUrl) = url;
    return true;
}

std::string UpdateVersionUrl() {
    {
        std::lock_guard<std::mutex> lock(g_EndpointMutex);
        if (!g_strVersionUrl.empty())
            return g_strVersionUrl;
    }
    // The endpoint lock is already released here, so it is never held together with the lock
    // inside g_strDBServerIP.
    return "http://" + g_strDBServerIP.Get() + kVersionListPath;
}

std::string UpdatePackageUrl() {
    {
        std::lock_guard<std::mutex> lock(g_EndpointMutex);
        if (!g_strPackageUrl.empty())
            return g_strPackageUrl;
    }
    return "http://" + g_strDBServerIP.Get() + ":" + std::to_string(kDefaultPackagePort) +
           kPackagePath;
}

void ResetUpdateEndpoints() {
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    g_strVersionUrl.clear();
    g_strPackageUrl.clear();
}
