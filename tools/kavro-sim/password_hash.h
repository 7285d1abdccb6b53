// Agent passwords of the data file: "sha256$SALT$HEX", where SALT is a text of hexadecimal
// digits and HEX the lowercase hexadecimal SHA-256 of the bytes of SALT followed by the bytes
// of the password. Only hashes are stored; a comparison takes the same time wherever the
// digests differ.
#pragma once

#include <string>

namespace kavro::sim {

// A fresh hash of password with a random 16-byte salt (OpenSSL RAND_bytes).
// False only when the random generator fails.
bool HashPassword(const std::string& password, std::string* hash);

// The hash of password with the given salt text (deterministic; used by the seed script's
// counterpart and by tests).
std::string HashPasswordWithSalt(const std::string& password, const std::string& salt);

// True when text has the form "sha256$SALT$HEX" (SALT 1-64 lowercase hexadecimal digits,
// HEX 64 lowercase hexadecimal digits); otherwise false with a reason.
bool IsValidPasswordHash(const std::string& text, std::string* reason);

// True when password matches hash. A malformed hash never matches.
bool VerifyPassword(const std::string& password, const std::string& hash);

// Lowercase hexadecimal of bytes.
std::string ToLowerHex(const unsigned char* bytes, size_t n);

// n random bytes from OpenSSL as uppercase hexadecimal (2n characters); empty on failure.
std::string RandomUpperHex(size_t n);

}  // namespace kavro::sim
