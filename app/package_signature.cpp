#include "app/package_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kavro::app {

namespace {

// The file at path, mapped read-only for as long as the object lives.
class CMappedFile {
  public:
    explicit CMappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            m_strError = std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            m_strError = "not a regular file";
        } else if (st.st_size > 0) {
            m_nSize = static_cast<size_t>(st.st_size);
            void* data = ::mmap(nullptr, m_nSize, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data == MAP_FAILED) {
                m_strError = std::strerror(errno);
                m_nSize = 0;
            } else {
                m_pData = data;
            }
        }
        ::close(fd);
    }
    ~CMappedFile() {
        if (m_pData != nullptr) {
            ::munmap(m_pData, m_nSize);
        }
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    bool Ok() const { return m_strError.empty(); }
    const std::string& Error() const { return m_strError; }
    const unsigned char* Data() const { return static_cast<const unsigned char*>(m_pData); }
    size_t Size() const { return m_nSize; }

  private:
    void* m_pData = nullptr;
    size_t m_nSize = 0;
    std::string m_strError;
};

}  // namespace

bool VerifyFileSignature(const std::string& path, const std::string& rawKey,
                         const std::string& signature, std::string* error) {
    if (signature.size() != kSignatureBytes) {
        *error = "a signature has " + std::to_string(kSignatureBytes) + " bytes, not " +
                 std::to_string(signature.size());
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(rawKey.data()),
                                    rawKey.size()),
        &EVP_PKEY_free);
    if (!key) {
        *error = "the signing key is not an Ed25519 public key";
        return false;
    }
    const CMappedFile file(path);
    if (!file.Ok()) {
        *error = "cannot read the package: " + file.Error();
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: no digest is named, and the whole file goes in at once.
    static const unsigned char kEmpty = 0;
    const bool valid =
        ctx != nullptr &&
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), file.Size() > 0 ? file.Data() : &kEmpty,
                         file.Size()) == 1;
    if (!valid) {
        *error = "the signature is not the signing key's signature of this package";
    }
    return valid;
}

CPackageVerdict JudgeBySignature(const std::string& path, const std::string& rawKey,
                                 const kavro::engine::HttpGetResult& fetched) {
    if (!fetched.bOk || fetched.nStatus != 200) {
        return {kPackageSignatureMissing, "package signature not available: " + fetched.strError};
    }
    std::string why;
    if (!VerifyFileSignature(path, rawKey, fetched.strBody, &why)) {
        return {kPackageSignatureInvalid, "package signature refused: " + why};
    }
    return {};
}

}  // namespace kavro::app
