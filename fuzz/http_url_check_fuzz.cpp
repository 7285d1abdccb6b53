// The URL checks of the HTTP downloader and GET helper (IsAllowedHttpUrl, IsAllowedRedirect) on
// arbitrary texts: the version list and package addresses come from settings, redirects from
// the servers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/http/http_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::string error = "unset";
    const bool allowed = kavro::engine::IsAllowedHttpUrl(url, &error);
    if (allowed != error.empty()) {
        __builtin_trap();  // allowed exactly when there is no reason to refuse
    }
    if (allowed) {
        // Only http and https pass: the text begins with one of the two schemes.
        std::string head = url.substr(0, 6);
        for (char& c : head) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (head.rfind("http:", 0) != 0 && head.rfind("https:", 0) != 0) {
            __builtin_trap();
        }
        // A page may always send the client to itself.
        std::string why = "unset";
        if (!kavro::engine::IsAllowedRedirect(url, url, &why) || !why.empty()) {
            __builtin_trap();
        }
    }
    (void)kavro::engine::IsAllowedHttpUrl(url, nullptr);
    return 0;
}
