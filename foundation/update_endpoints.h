// Where the version list and the application package are fetched from.
//
// Both come from the configuration file (keys update_version_url, update_package_url); each
// must be an absolute http:// or https:// URL. Without a configured URL the console uses plain
// HTTP to the stored KAVRO server address (g_strDBServerIP): the version list on the default
// port, the package on port 8080, at their fixed paths.
//
// Threads: set once at start-up by the runner, read by the version check's worker; guarded.
#pragma once

#include <string>

inline constexpr const char* kUpdateVersionUrlKey = "update_version_url";
inline constexpr const char* kUpdatePackageUrlKey = "update_package_url";
inline constexpr const char* kVersionListPath = "/pdscrmv3/version.htm";
inline constexpr const char* kPackagePath = "/crm/KAVRO_MOBILE_V3.1-release.apk";
inline constexpr const char* kPackageFileName = "KAVRO_MOBILE_V3.1-release.apk";
inline constexpr int kDefaultPackagePort = 8080;

// True for the two configuration keys above.
bool IsUpdateEndpointKey(const std::string& key);

// True when url is an http:// or https:// URL with a host and no blanks; else a reason.
bool IsValidUpdateUrl(const std::string& url, std::string* error);

// Sets the URL of key; an empty url returns to the default. False, with a reason, when key is
// not one of the two or url is not an http:// or https:// URL with a host.
bool SetUpdateEndpoint(const std::string& key, const std::string& url, std::string* error);

std::string UpdateVersionUrl();
std::string UpdatePackageUrl();

// Both back to their defaults (tests).
void ResetUpdateEndpoints();
