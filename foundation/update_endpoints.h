// The update's configuration: where the version list and the application package are fetched
// from, how large a package may be, and the key that must have signed it.
//
// All four come from the configuration file:
//   update_version_url, update_package_url  absolute http:// or https:// URLs. Without one the
//       console uses plain HTTP to the stored KAVRO server address (g_strDBServerIP): the
//       version list on the default port, the package on port 8080, at their fixed paths.
//   update_max_bytes    the largest package downloaded, a whole number of bytes (default
//       kDefaultUpdateMaxBytes, 512 MiB).
//   update_signing_key  an Ed25519 public key in base64: the line between the PEM markers that
//       "openssl pkey -in signing.pem -pubout" prints (its SubjectPublicKeyInfo, 60 characters
//       beginning "MCowBQYDK2VwAyEA"), or the 32 raw key bytes in base64 (44 characters). With
//       a key, a package is installed only with a valid detached signature published at the
//       package URL + ".sig"; without one (the default) a published SHA-256 or the announced
//       length vouches for it (app/update_download.h).
//
// Threads: set once at start-up by the runner, read by the version check's and the download's
// workers; guarded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kUpdateVersionUrlKey = "update_version_url";
inline constexpr const char* kUpdatePackageUrlKey = "update_package_url";
inline constexpr const char* kUpdateMaxBytesKey = "update_max_bytes";
inline constexpr const char* kUpdateSigningKeyKey = "update_signing_key";
inline constexpr const char* kVersionListPath = "/pdscrmv3/version.htm";
inline constexpr const char* kPackagePath = "/crm/KAVRO_MOBILE_V3.1-release.apk";
inline constexpr const char* kPackageFileName = "KAVRO_MOBILE_V3.1-release.apk";
inline constexpr int kDefaultPackagePort = 8080;
inline constexpr int64_t kDefaultUpdateMaxBytes = int64_t{512} * 1024 * 1024;
inline constexpr size_t kSigningKeyBytes = 32;

// True for the two URL keys above.
bool IsUpdateEndpointKey(const std::string& key);
// True for every key of the update's configuration (the URLs, the size bound, the signing key).
bool IsUpdateSettingKey(const std::string& key);

// True when url is an http:// or https:// URL with a host and no blanks; else a reason.
bool IsValidUpdateUrl(const std::string& url, std::string* error);

// Checks value for key without keeping it; false with a reason (naming neither the key nor the
// file: the caller says where the value came from). An empty value stands for the default.
bool CheckUpdateSetting(const std::string& key, const std::string& value, std::string* error);
// Checks and keeps value for key; an empty value returns to the default.
bool SetUpdateSetting(const std::string& key, const std::string& value, std::string* error);
// SetUpdateSetting for the two URL keys only.
bool SetUpdateEndpoint(const std::string& key, const std::string& url, std::string* error);

std::string UpdateVersionUrl();
std::string UpdatePackageUrl();
int64_t UpdateMaxBytes();
// The 32 raw bytes of the configured Ed25519 public key; empty when none is configured.
std::string UpdateSigningKey();

// The 32 raw bytes of an Ed25519 public key in one of the two text forms above.
bool ParseSigningKey(const std::string& text, std::string* raw, std::string* error);

// Everything back to its default (tests).
void ResetUpdateEndpoints();
