// The SSH algorithms an upload accepts, and why a server was refused.
//
// Before the handshake each class is limited to sound algorithms, in the library's own order of
// preference (so a server with several host keys keeps presenting the key that was pinned):
//   key exchange  curve25519-sha256, ECDH over the NIST curves, diffie-hellman group14-sha256,
//                 group16-sha512, group18-sha512 (no SHA-1 and no group exchange, whose group
//                 the server picks)
//   host key      Ed25519, ECDSA, RSA with SHA-2, and ssh-rsa (SHA-1 signatures) only because
//                 the key itself is pinned by its SHA-256 fingerprint
//   cipher        AES-GCM, ChaCha20-Poly1305 and AES-CTR (where the library has them)
//   MAC           HMAC-SHA2-256 and -512, and their encrypt-then-MAC forms (where the library
//                 has them); none is needed with an AEAD cipher
// so a server that offers only broken ones (diffie-hellman-group1-sha1, 3des-cbc, hmac-md5...)
// never gets the password. To say which class had no match, the server's first key exchange
// packet (sent in clear before any key exists) is read as it arrives and compared with the lists
// above.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kavro::recording {

// The method types of libssh2_session_method_pref, in its order.
enum ESshMethod {
    kSshKex,
    kSshHostKey,
    kSshCipherOut,
    kSshCipherIn,
    kSshMacOut,
    kSshMacIn,
    kSshMethodCount
};

// The sound algorithms of a method type among those the library supports (in the library's
// order), joined with ",": what is handed to libssh2_session_method_pref.
std::string SoundPreference(int method, const std::vector<std::string>& supported);

// The server's offer, from its first key exchange packet: one list per method type.
using CSshOffer = std::array<std::vector<std::string>, kSshMethodCount>;

// Reads the bytes a server sends until its offer is complete: the identification line (and the
// lines the protocol allows before it), then the first binary packet, which must be the key
// exchange packet. Stops at once on anything else, and never keeps more than 64 KiB.
class CSshOfferReader {
  public:
    void Feed(const char* data, size_t size);
    bool Done() const { return m_eState == EState::kDone || m_eState == EState::kFailed; }
    bool Complete() const { return m_eState == EState::kDone; }
    const CSshOffer& Offer() const { return m_Offer; }

  private:
    enum class EState { kBanner, kPacket, kDone, kFailed };
    void Parse();
    EState m_eState = EState::kBanner;
    std::string m_strBuffer;
    CSshOffer m_Offer;
};

// The classes in which the server offers nothing that ours accepts, as an English text for the
// log ("no key exchange algorithm in common: the server offers diffie-hellman-group1-sha1");
// empty when every class has a match. ours: the preference lists handed to the library.
std::string RefusedSshClasses(const CSshOffer& offer,
                              const std::array<std::string, kSshMethodCount>& ours);

}  // namespace kavro::recording
