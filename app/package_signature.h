// The detached Ed25519 signature of a downloaded package, checked against the configured
// signing key (update_signing_key, foundation/update_endpoints.h).
//
// The server publishes the signature at the package URL + ".sig": the 64 bytes (an Ed25519
// signature of the whole file) that
//   openssl pkeyutl -sign -rawin -inkey signing.pem -in PACKAGE -out PACKAGE.sig
// writes. With a key configured a package is
// installed only when that signature verifies; a missing one (any answer but a readable 200)
// or a wrong one refuses it.
#pragma once

#include <string>

#include "app/package_digest.h"
#include "engine/http/http_get.h"

namespace kavro::app {

inline constexpr size_t kSignatureBytes = 64;

// True when signature (kSignatureBytes) is rawKey's (32 bytes) Ed25519 signature of the whole
// file at path; false with the reason otherwise. The file is mapped, not read into memory.
bool VerifyFileSignature(const std::string& path, const std::string& rawKey,
                         const std::string& signature, std::string* error);

// The verdict with a signing key: fetched is the answer for the package URL + ".sig".
CPackageVerdict JudgeBySignature(const std::string& path, const std::string& rawKey,
                                 const kavro::engine::HttpGetResult& fetched);

}  // namespace kavro::app
