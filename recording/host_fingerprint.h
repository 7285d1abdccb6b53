// SSH host-key fingerprints in the form OpenSSH prints them: "SHA256:" followed by the
// unpadded base64 text of the SHA-256 hash of the key (ssh-keygen -lf, the ssh client's
// first-connection prompt).
#pragma once

#include <cstddef>
#include <string>

// The fingerprint text of a 32-byte SHA-256 hash.
std::string FormatSha256Fingerprint(const unsigned char* hash, size_t length);

// True when text has the fingerprint form: "SHA256:" and 43 base64 characters (a trailing '='
// padding is accepted and ignored).
bool IsSha256Fingerprint(const std::string& text);

// Compares a configured fingerprint with the one seen (padding of the configured one ignored).
bool FingerprintMatches(const std::string& configured, const std::string& seen);
