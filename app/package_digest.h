// What vouches for a downloaded package before it goes to the installer: its announced length,
// the SHA-256 the server publishes beside it (package URL + ".sha256"), or, when a signing key
// is configured, its detached Ed25519 signature (package URL + ".sig", app/package_signature.h).
//
// Without a signing key a package is installed only when
//   - its size equals the length the server announced, if it announced one, and
//   - the published digest, if the server publishes one (answers 200), matches its SHA-256, and
//   - at least one of the two vouched for it: a package whose length was not announced and whose
//     digest is not published (404) may have been cut by the link and is refused.
// A digest that cannot be fetched (another status, a dropped connection, a time-out) or read
// refuses the package too: what the server meant to publish is not known.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kavro::app {

// Error codes of the package checks, beside the downloader's own (engine/http).
enum PackageCheckError : int {
    kPackageIncomplete = 6,         // size differs from the announced length
    kPackageDigestMismatch = 7,     // SHA-256 differs from the published one
    kPackageDigestUnavailable = 8,  // the digest could not be fetched or read
    kPackageUnverified = 9,         // no length announced and no digest published
    kPackageSignatureMissing = 10,  // a signing key is set but no signature could be fetched
    kPackageSignatureInvalid = 11,  // the signature is unreadable or not the key's
};

// The outcome of the checks: nCode 0 installs the package; otherwise one of the codes above
// with a text for the log and the error box.
struct CPackageVerdict {
    int nCode = 0;
    std::string strWhat;
};

// What the server answered for the package URL + ".sha256".
struct CDigestAnswer {
    enum class EKind {
        kPublished,     // HTTP 200: strText is the body
        kNotPublished,  // HTTP 404
        kUnavailable,   // anything else: strText says what went wrong
    };
    EKind eKind = EKind::kUnavailable;
    std::string strText;
};

// The rule above. nAnnounced is 0 when no length was announced; fileSha256 gives the package's
// digest (lowercase hexadecimal, empty when unreadable) and is called only when one is needed.
CPackageVerdict JudgeByDigest(int64_t nAnnounced, int64_t nSize, const CDigestAnswer& answer,
                              const std::function<std::string()>& fileSha256);

// Lowercase hexadecimal SHA-256 of the file at path; empty when it cannot be read.
std::string FileSha256(const std::string& path);

// The digest of a ".sha256" text ("<64 hex digits>", either case, optionally followed by blanks
// and a file name, as sha256sum writes it), lowercase; empty when the text does not start with
// one.
std::string ParseSha256Text(const std::string& text);

}  // namespace kavro::app
