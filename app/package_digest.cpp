#include "app/package_digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>

namespace kavro::app {

std::string FileSha256(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    unsigned char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any byte arrives; that is a retry, not an error.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
        }
        // Zero is the end of the file and leaves ok true.
        if (n <= 0) {
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(n)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        return {};
    }
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3a becomes "3a".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

CPackageVerdict JudgeByDigest(int64_t nAnnounced, int64_t nSize, const CDigestAnswer& answer,
                              const std::function<std::string()>& fileSha256) {
    if (nAnnounced > 0 && nSize != nAnnounced) {
        return {kPackageIncomplete, "package size " + std::to_string(nSize) +
                                        " differs from the announced " +
                                        std::to_string(nAnnounced)};
    }
    switch (answer.eKind) {
        case CDigestAnswer::EKind::kNotPublished:
            if (nAnnounced > 0) {
                return {};  // the whole announced length arrived
            }
            return {kPackageUnverified,
                    "package length not announced and no digest published: it may be cut"};
        case CDigestAnswer::EKind::kUnavailable:
            return {kPackageDigestUnavailable, "package digest not available: " + answer.strText};
        case CDigestAnswer::EKind::kPublished:
            break;
    }
    const std::string published = ParseSha256Text(answer.strText);
    if (published.empty()) {
        return {kPackageDigestUnavailable, "package digest unreadable"};
    }
    const std::string actual = fileSha256();
    if (actual.empty()) {
        return {kPackageDigestUnavailable, "package unreadable for its digest"};
    }
    if (actual != published) {
        return {kPackageDigestMismatch, "package digest mismatch"};
    }
    return {};
}

std::string ParseSha256Text(const std::string& text) {
    constexpr size_t kHexLength = 64;
    if (text.size() < kHexLength) {
        return {};
    }
    std::string digest;
    for (size_t i = 0; i < kHexLength; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c)) {
            return {};
        }
        digest += static_cast<char>(std::tolower(c));
    }
    // A 65th character other than white space means a longer word, not a digest.
    if (text.size() > kHexLength && !std::isspace(static_cast<unsigned char>(text[kHexLength]))) {
        return {};
    }
    return digest;
}

}  // namespace kavro::app
