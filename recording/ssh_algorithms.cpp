#include "recording/ssh_algorithms.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>

namespace kavro::recording {

namespace {

const std::set<std::string>& SoundSet(int method) {
    static const std::set<std::string> kKex = {"curve25519-sha256",
                                               "curve25519-sha256@libssh.org",
                                               "ecdh-sha2-nistp256",
                                               "ecdh-sha2-nistp384",
                                               "ecdh-sha2-nistp521",
                                               "diffie-hellman-group14-sha256",
                                               "diffie-hellman-group16-sha512",
                                               "diffie-hellman-group18-sha512"};
    static const std::set<std::string> kHostKey = {"ssh-ed25519",
                                                   "ecdsa-sha2-nistp256",
                                                   "ecdsa-sha2-nistp384",
                                                   "ecdsa-sha2-nistp521",
                                                   "rsa-sha2-512",
                                                   "rsa-sha2-256",
                                                   "ssh-rsa"};
    static const std::set<std::string> kCipher = {"aes128-gcm@openssh.com",
                                                  "aes256-gcm@openssh.com",
                                                  "chacha20-poly1305@openssh.com",
                                                  "aes128-ctr",
                                                  "aes192-ctr",
                                                  "aes256-ctr"};
    static const std::set<std::string> kMac = {"hmac-sha2-256", "hmac-sha2-512",
                                               "hmac-sha2-256-etm@openssh.com",
                                               "hmac-sha2-512-etm@openssh.com"};
    static const std::set<std::string> kNone;
    switch (method) {
        case kSshKex:
            return kKex;
        case kSshHostKey:
            return kHostKey;
        case kSshCipherOut:
        case kSshCipherIn:
            return kCipher;
        case kSshMacOut:
        case kSshMacIn:
            return kMac;
        default:
            return kNone;
    }
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> names;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from) {
            names.push_back(list.substr(from, comma - from));
        }
        from = comma + 1;
    }
    return names;
}

// The first of ours that theirs holds (the way the client's choice is made); empty: none.
std::string FirstCommon(const std::vector<std::string>& ours,
                        const std::vector<std::string>& theirs) {
    for (const std::string& name : ours) {
        if (std::find(theirs.begin(), theirs.end(), name) != theirs.end()) {
            return name;
        }
    }
    return {};
}

bool IsAead(const std::string& cipher) {
    return cipher.find("-gcm@") != std::string::npos || cipher.rfind("chacha20-poly1305", 0) == 0;
}

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        text += (text.empty() ? "" : ",") + n;
    }
    return text.empty() ? "nothing" : text;
}

uint32_t Be32(const std::string& s, size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

constexpr size_t kMaxKept = 64 * 1024;
constexpr uint32_t kMaxPacket = 35000;  // the largest packet every implementation must take
constexpr unsigned char kKexInit = 20;

// The markers a newer library adds to its key exchange list (extension negotiation, strict key
// exchange against prefix truncation): no algorithms, and they must stay.
bool IsKexMarker(int method, const std::string& name) {
    return method == kSshKex &&
           (name.rfind("ext-info-", 0) == 0 || name.rfind("kex-strict-", 0) == 0);
}

}  // namespace

std::string SoundPreference(int method, const std::vector<std::string>& supported) {
    const std::set<std::string>& sound = SoundSet(method);
    std::string list;
    for (const std::string& name : supported) {
        if (sound.count(name) > 0 || IsKexMarker(method, name)) {
            list += (list.empty() ? "" : ",") + name;
        }
    }
    return list;
}

void CSshOfferReader::Feed(const char* data, size_t size) {
    if (Done()) {
        return;
    }
    m_strBuffer.append(data, std::min(size, kMaxKept - std::min(kMaxKept, m_strBuffer.size())));
    Parse();
    if (!Done() && m_strBuffer.size() >= kMaxKept) {
        m_eState = EState::kFailed;
    }
}

void CSshOfferReader::Parse() {
    while (m_eState == EState::kBanner) {
        const size_t newline = m_strBuffer.find('\n');
        if (newline == std::string::npos) {
            return;
        }
        const bool identification = m_strBuffer.rfind("SSH-", 0) == 0;
        m_strBuffer.erase(0, newline + 1);
        if (identification) {
            m_eState = EState::kPacket;
        }
    }
    if (m_eState != EState::kPacket || m_strBuffer.size() < 5) {
        return;
    }
    const uint32_t length = Be32(m_strBuffer, 0);
    const auto padding = static_cast<unsigned char>(m_strBuffer[4]);
    if (length > kMaxPacket || length < 1u + padding + 1u) {
        m_eState = EState::kFailed;
        return;
    }
    if (m_strBuffer.size() < 4 + static_cast<size_t>(length)) {
        return;
    }
    const std::string payload = m_strBuffer.substr(5, length - 1 - padding);
    m_strBuffer.clear();
    m_eState = EState::kFailed;
    if (payload.empty() || static_cast<unsigned char>(payload[0]) != kKexInit) {
        return;
    }
    size_t at = 1 + 16;  // the message number and the cookie
    for (int method = 0; method < kSshMethodCount; ++method) {
        if (at + 4 > payload.size()) {
            return;
        }
        const uint32_t n = Be32(payload, at);
        at += 4;
        if (n > payload.size() - at) {
            return;
        }
        m_Offer[method] = Split(payload.substr(at, n));
        at += n;
    }
    m_eState = EState::kDone;
}

std::string RefusedSshClasses(const CSshOffer& offer,
                              const std::array<std::string, kSshMethodCount>& ours) {
    std::array<std::vector<std::string>, kSshMethodCount> accepted;
    for (int m = 0; m < kSshMethodCount; ++m) {
        accepted[m] = Split(ours[m]);
    }
    std::string text;
    const auto refuse = [&](const char* what, int method) {
        text += (text.empty() ? "" : "; ") + std::string("no ") + what +
                " algorithm in common: the server offers " + Join(offer[method]) +
                ", this client accepts " + Join(accepted[method]);
    };
    for (const auto& [what, method] : std::initializer_list<std::pair<const char*, int>>{
             {"key exchange", kSshKex}, {"host key", kSshHostKey}}) {
        if (FirstCommon(accepted[method], offer[method]).empty()) {
            refuse(what, method);
        }
    }
    // A direction's MAC matters only when its cipher has none of its own.
    for (const auto& [cipher, mac] : {std::pair<int, int>{kSshCipherOut, kSshMacOut},
                                      std::pair<int, int>{kSshCipherIn, kSshMacIn}}) {
        const std::string chosen = FirstCommon(accepted[cipher], offer[cipher]);
        if (chosen.empty()) {
            if (text.find("no cipher") == std::string::npos) {
                refuse("cipher", cipher);
            }
        } else if (!IsAead(chosen) && FirstCommon(accepted[mac], offer[mac]).empty() &&
                   text.find("no MAC") == std::string::npos) {
            refuse("MAC", mac);
        }
    }
    return text;
}

}  // namespace kavro::recording
