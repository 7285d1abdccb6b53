// The SSH algorithms an upload accepts: each class limited to sound algorithms before the
// handshake, a server that offers only broken ones (the embedded server configured so, and
// OpenSSH's sshd) refused before any credential with the class that had no match named, in the
// upload's log and in kavroctl sftp-check; and the reading of a server's offer from its first
// packet, whole, in pieces and damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/ssh_algorithms.h"
#include "tests/recording/recording_test_env.h"
#include "tools/kavroctl/sftp_check.h"

namespace kavro::sshtest {
namespace {

using kavro::recording::CSshOffer;
using kavro::recording::CSshOfferReader;
using kavro::recording::RefusedSshClasses;
using kavro::recording::SoundPreference;

// Names come out in list order. getline finds nothing in an empty stream, so "" gives no names at
// all, not one empty name.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) {
        out.push_back(name);
    }
    return out;
}

// ---- the preference lists ----

TEST(SoundPreference, KeepsTheLibrarysOrderAndDropsEveryBrokenAlgorithm) {
    // The rows pin what survives in each class. SHA-1 key exchange goes, group 14 included, and so
    // do both group-exchange methods, whatever their hash. Among the host keys the DSA and
    // certificate entries go, while ssh-rsa stays. CBC and arcfour ciphers go, as do MACs on MD5,
    // SHA-1 and RIPEMD-160, hmac-sha1 in its -etm form too. The kex-strict marker counts only in a
    // key exchange list: the last row drops it from a cipher list.
    struct Case {
        int method;
        const char* supported;  // a library's list, in its order
        const char* expected;
    } cases[] = {
        {kavro::recording::kSshKex,
         "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
         "ecdh-sha2-nistp521,diffie-hellman-group-exchange-sha256,diffie-hellman-group16-sha512,"
         "diffie-hellman-group18-sha512,diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
         "diffie-hellman-group1-sha1,diffie-hellman-group-exchange-sha1",
         "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,"
         "ecdh-sha2-nistp521,diffie-hellman-group16-sha512,diffie-hellman-group18-sha512,"
         "diffie-hellman-group14-sha256"},
        {kavro::recording::kSshHostKey,
         "ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,"
         "ecdsa-sha2-nistp256-cert-v01@openssh.com,ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-rsa,"
         "ssh-dss",
         "ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,ssh-ed25519,rsa-sha2-512,"
         "rsa-sha2-256,ssh-rsa"},
        {kavro::recording::kSshCipherOut,
         "aes128-ctr,aes192-ctr,aes256-ctr,aes256-cbc,rijndael-cbc@lysator.liu.se,aes192-cbc,"
         "aes128-cbc,blowfish-cbc,arcfour128,arcfour,cast128-cbc,3des-cbc",
         "aes128-ctr,aes192-ctr,aes256-ctr"},
        {kavro::recording::kSshCipherIn,
         "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,"
         "aes256-cbc,3des-cbc",
         "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr"},
        {kavro::recording::kSshMacOut,
         "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha1-etm@openssh.com,"
         "hmac-sha2-256,hmac-sha2-512,hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,hmac-ripemd160",
         "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,"
         "hmac-sha2-512"},
        {kavro::recording::kSshMacIn, "hmac-md5,hmac-sha1", ""},
        // A newer library's markers in its key exchange list are kept (strict key exchange).
        {kavro::recording::kSshKex,
         "curve25519-sha256,diffie-hellman-group1-sha1,ext-info-c,kex-strict-c-v00@openssh.com",
         "curve25519-sha256,ext-info-c,kex-strict-c-v00@openssh.com"},
        {kavro::recording::kSshCipherOut, "kex-strict-c-v00@openssh.com,aes128-ctr", "aes128-ctr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundPreference(c.method, Split(c.supported)), c.expected) << c.method;
    }
}

// ---- the server's offer ----

std::string Be32(uint32_t v) {
    // Big-endian, as SSH sends its integers: 258 becomes 00 00 01 02. The casts are needed because
    // narrowing from uint32_t is not allowed inside the braces.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A server's identification and first packet carrying the given ten name-lists.
std::string KexInit(const std::vector<std::string>& lists, unsigned char message = 20) {
    // 20 is SSH_MSG_KEXINIT; the OtherMessage case passes 21 to get the same packet under another
    // number.
    std::string payload(1, static_cast<char>(message));
    payload += std::string(16, 'c');
    for (const std::string& list : lists) {
        payload += Be32(static_cast<uint32_t>(list.size())) + list;
    }
    payload += std::string(1, '\0') + Be32(0);
    const size_t padding = 8 - (payload.size() + 5) % 8 + 4;
    // The length counts the padding-length byte, the payload and the padding, but not its own four
    // bytes. No MAC follows, since the two sides have no keys yet at this point.
    return Be32(static_cast<uint32_t>(1 + payload.size() + padding)) + static_cast<char>(padding) +
           payload + std::string(padding, '\0');
}

// In wire order: key exchange, host key, then cipher, MAC, compression and language, each as a
// pair with client to server first. The two MAC lists differ, so a reader that took one direction
// for the other would fail the kSshMacIn check below.
const std::vector<std::string> kLists = {"curve25519-sha256,diffie-hellman-group1-sha1",
                                         "ssh-ed25519",
                                         "aes128-ctr,3des-cbc",
                                         "aes256-ctr",
                                         "hmac-sha2-256",
                                         "hmac-md5,hmac-sha2-512",
                                         "none",
                                         "none",
                                         "",
                                         ""};

TEST(SshOfferReader, ReadsTheOfferWholeOrInPieces) {
    // A server may send text lines before its identification, so the reader has to pass over the
    // greeting and go on to the line that begins with SSH-.
    const std::string stream = "a greeting line\r\nSSH-2.0-Server_1\r\n" + KexInit(kLists);
    for (size_t piece : {stream.size(), size_t{1}, size_t{7}}) {
        CSshOfferReader reader;
        for (size_t at = 0; at < stream.size(); at += piece) {
            // Checked before each piece, so with one-byte pieces the reader must still be waiting
            // when only the last padding byte is missing.
            EXPECT_FALSE(reader.Done()) << piece;
            reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
        }
        ASSERT_TRUE(reader.Complete()) << piece;
        const CSshOffer& offer = reader.Offer();
        EXPECT_EQ(offer[kavro::recording::kSshKex],
                  (std::vector<std::string>{"curve25519-sha256", "diffie-hellman-group1-sha1"}));
        EXPECT_EQ(offer[kavro::recording::kSshMacIn],
                  (std::vector<std::string>{"hmac-md5", "hmac-sha2-512"}));
        // Later bytes (the rest of the session) are not kept.
        reader.Feed("more", 4);
        EXPECT_TRUE(reader.Complete());
    }
}

TEST(SshOfferReader, StopsAtAnythingButAWholeKeyExchangePacket) {
    const std::string banner = "SSH-2.0-x\r\n";
    const std::string good = KexInit(kLists);
    std::string lying = good;
    // The index is the low byte of the first list's length: 5 bytes of packet header, 17 of
    // message number and cookie, then the length's three high bytes. It turns 44 into 127. A next
    // length read 127 bytes further on falls on the letters "mac-" inside the sixth list, a number
    // far beyond the packet.
    lying[5 + 17 + 3] = '\x7f';  // the first name-list claims more than the packet holds
    // "Cut" lacks three bytes of the padding, so all ten lists have arrived and the reader still
    // waits for the rest. A length of 1 << 30 has to end the reading at once instead of making it
    // wait for a gigabyte, and 70000 bytes without an identification line have to end it too, so
    // the search for that line is bounded.
    struct Case {
        const char* name;
        std::string stream;
        bool done;
    } cases[] = {
        {"Cut", banner + good.substr(0, good.size() - 3), false},
        {"OtherMessage", banner + KexInit(kLists, 21), true},
        {"HugeLength", banner + Be32(1u << 30) + std::string(8, '\0'), true},
        {"ZeroLength", banner + Be32(0) + std::string(8, '\0'), true},
        {"ListBeyondThePacket", banner + lying, true},
        {"NoIdentification", std::string(70000, 'x'), true},
    };
    for (const Case& c : cases) {
        CSshOfferReader reader;
        reader.Feed(c.stream.data(), c.stream.size());
        EXPECT_EQ(reader.Done(), c.done) << c.name;
        EXPECT_FALSE(reader.Complete()) << c.name;
    }
}

TEST(RefusedSshClasses, NamesEachClassWithoutAMatch) {
    // The order matters: GCM stands before CTR, so an offer of both settles on GCM, which needs no
    // MAC, and hmac-md5 does no harm. An offer of aes128-ctr alone does need a MAC and is refused
    // with the same hmac-md5.
    const std::array<std::string, kavro::recording::kSshMethodCount> ours = {
        "curve25519-sha256,ecdh-sha2-nistp256",
        "ssh-ed25519,ssh-rsa",
        "aes128-gcm@openssh.com,aes128-ctr",
        "aes128-gcm@openssh.com,aes128-ctr",
        "hmac-sha2-256",
        "hmac-sha2-256"};
    const auto offer = [](const char* kex, const char* key, const char* cipher, const char* mac) {
        CSshOffer o;
        o[0] = Split(kex);
        o[1] = Split(key);
        o[2] = o[3] = Split(cipher);
        o[4] = o[5] = Split(mac);
        return o;
    };
    struct Case {
        CSshOffer offer;
        std::vector<std::string> refused;  // texts expected; empty: accepted
    } cases[] = {
        {offer("curve25519-sha256", "ssh-ed25519", "aes128-ctr", "hmac-sha2-256"), {}},
        {offer("diffie-hellman-group1-sha1,diffie-hellman-group14-sha1", "ssh-ed25519",
               "aes128-ctr", "hmac-sha2-256"),
         {"no key exchange algorithm in common: the server offers "
          "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1, this client accepts "
          "curve25519-sha256,ecdh-sha2-nistp256"}},
        {offer("curve25519-sha256", "ssh-dss", "aes128-ctr", "hmac-sha2-256"),
         {"no host key algorithm in common: the server offers ssh-dss"}},
        {offer("curve25519-sha256", "ssh-ed25519", "3des-cbc", "hmac-sha2-256"),
         {"no cipher algorithm in common: the server offers 3des-cbc"}},
        {offer("curve25519-sha256", "ssh-ed25519", "aes128-ctr", "hmac-md5"),
         {"no MAC algorithm in common: the server offers hmac-md5"}},
        // An AEAD cipher carries its own integrity: the MAC list does not matter then.
        {offer("curve25519-sha256", "ssh-ed25519", "aes128-gcm@openssh.com,aes128-ctr", "hmac-md5"),
         {}},
        {offer("diffie-hellman-group1-sha1", "ssh-dss", "3des-cbc", "hmac-md5"),
         {"no key exchange", "no host key", "no cipher"}},
    };
    for (const Case& c : cases) {
        const std::string text = RefusedSshClasses(c.offer, ours);
        if (c.refused.empty()) {
            EXPECT_EQ(text, "");
        }
        // Each part is looked for on its own, so the text may say more than the row lists: the
        // last row asks for three classes and leaves open what is said of its hmac-md5.
        for (const std::string& part : c.refused) {
            EXPECT_NE(text.find(part), std::string::npos) << text;
        }
    }
}

// ---- against servers ----

struct WeakCase {
    const char* name;
    const char* offer;    // the embedded server's --offer
    // Pasted between "no " and " algorithm in common" in the searched text, so it must match the
    // wording of the log to the letter.
    const char* refused;  // the class named; nullptr: accepted
};

void PrintTo(const WeakCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case runs its own server, since the offer is given as a start option; the shared suite
// server of sftp_fixture.h is started without one.
class WeakEmbeddedServerTest : public ::testing::TestWithParam<WeakCase> {
  protected:
    void SetUp() override {
        std::string error;
        // The server must be up before UseEmbeddedServer can use it. A failed assertion here keeps
        // the test body from running, but TearDown still runs.
        ASSERT_TRUE(m_server.Start(&error, "", {"--offer", GetParam().offer})) << error;
        UseShortSftpLimits();
        UseEmbeddedServer(m_server);
    }
    void TearDown() override {
        TimeLimits().Reset();
        ClearSftpAccount();
    }
    CEmbeddedSftpServer m_server;
    CLogCapture m_log;
    CTempFolder m_local{"kavro-rec-local"};
};

TEST_P(WeakEmbeddedServerTest, BrokenAlgorithmsGetNoCredential) {
    const WeakCase& c = GetParam();
    const std::string local = m_local.Path() + "/call.m4a";
    ASSERT_TRUE(WriteFile(local, "recording"));
    int32_t code = 0;
    const bool ok = SFTPClient().SFTPUploadData("127.0.0.1", local, "/call.m4a", 9, code);
    const std::string log = m_log.Since();
    // An accepted upload is followed to the bytes on the server. The return is needed: the checks
    // below join c.refused into a string, which a null pointer does not allow.
    if (c.refused == nullptr) {
        EXPECT_TRUE(ok) << log << m_server.Log();
        EXPECT_EQ(ReadFile(m_server.Root() + "/call.m4a"), "recording");
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Failure establishing SSH session: "), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("SSH algorithms refused: no ") + c.refused +
                       " algorithm in common: the server offers "),
              std::string::npos)
        << log;
    // Shows that the server was reached; without it, the missing "auth" below would also hold for
    // an upload that never connected.
    EXPECT_NE(m_server.Log().find("connected from"), std::string::npos);
    EXPECT_EQ(m_server.Log().find("auth"), std::string::npos)
        << "a credential went to a server with broken algorithms";

    // kavroctl sftp-check says the same at its handshake step.
    const std::string secrets = m_local.Path() + "/secrets.conf";
    // The command takes its account from this file, not from the one installed in SetUp. Mode 0600
    // keeps the password readable by the owner only.
    ASSERT_TRUE(WriteFile(secrets,
                          "sftp_user = " + m_server.User() +
                              "\nsftp_password = " + m_server.Password() +
                              "\nsftp_host_fingerprint = " + m_server.Fingerprint() + "\n",
                          0600));
    std::ostringstream out, err;
    EXPECT_EQ(RunSftpCheckCommand(
                  {"--timeout", "5", "127.0.0.1", std::to_string(m_server.Port()), "/", secrets},
                  out, err),
              1);
    EXPECT_NE(out.str().find(std::string("step\thandshake\tfail\t")), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(std::string("no ") + c.refused + " algorithm in common"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("verdict\tFAIL\t"), std::string::npos);
    // The log is read whole again, so this covers both connections, the upload's and the check's.
    EXPECT_EQ(m_server.Log().find("auth"), std::string::npos);
}

// Each row names one class in its offer. The MAC rows hold only while the cipher agreed on is not
// an AEAD one, which would make the MAC list irrelevant.
const WeakCase kWeakCases[] = {
    {"KeyExchangeGroup1Sha1", "kex=diffie-hellman-group1-sha1", "key exchange"},
    {"KeyExchangeGroup14Sha1", "kex=diffie-hellman-group14-sha1", "key exchange"},
    {"Cipher3desCbc", "cipher=3des-cbc", "cipher"},
    {"CipherAesCbc", "cipher=aes128-cbc,aes256-cbc", "cipher"},
    {"MacHmacMd5", "mac=hmac-md5", "MAC"},
    {"MacHmacSha1", "mac=hmac-sha1,hmac-md5-96", "MAC"},
    {"HostKeyDsa", "host-key=ssh-dss", "host key"},
    // An RSA key signing with SHA-1 is accepted: the key itself is pinned by its fingerprint.
    {"HostKeySshRsaIsPinned", "host-key=ssh-rsa", nullptr},
};

// param is googletest's TestParamInfo and param.param the case. The names become part of the test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Offers, WeakEmbeddedServerTest, ::testing::ValuesIn(kWeakCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct SshdCase {
    const char* name;
    std::vector<std::string> config;
    const char* refused;
};

void PrintTo(const SshdCase& c, std::ostream* os) {
    *os << c.name;
}

class WeakOpenSshTest : public ::testing::TestWithParam<SshdCase> {};

TEST_P(WeakOpenSshTest, BrokenAlgorithmsGetNoKey) {
    const SshdCase& c = GetParam();
    COpenSshServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error, c.config)) << error;
    UseShortSftpLimits();
    CLogCapture log;
    CTempFolder local{"kavro-rec-local"};
    const std::string secrets = local.Path() + "/secrets.conf";
    ASSERT_TRUE(WriteFile(secrets,
                          "sftp_user = " + server.User() +
                              "\nsftp_host_fingerprint = " + server.Fingerprint() +
                              "\nsftp_private_key = " + server.PrivateKeyPath() + "\n",
                          0600));
    // This account has a key and no password, so a credential that was sent would show as
    // "publickey" in sshd's log.
    ASSERT_TRUE(InstallSftpAccountFromFile(secrets, &error)) << error;
    // SFTPUploadData takes no port; it comes from this global, which must be set before the call.
    g_nFTPServerPort = static_cast<uint16_t>(server.Port());
    const std::string file = local.Path() + "/call.m4a";
    ASSERT_TRUE(WriteFile(file, "recording"));
    int32_t code = 0;
    EXPECT_FALSE(
        SFTPClient().SFTPUploadData("127.0.0.1", file, server.UploadDir() + "/call.m4a", 9, code));
    EXPECT_NE(log.Since().find(std::string("SSH algorithms refused: no ") + c.refused +
                               " algorithm in common"),
              std::string::npos)
        << log.Since() << server.Log();
    EXPECT_EQ(server.Log().find("publickey"), std::string::npos) << server.Log();
    TimeLimits().Reset();
    ClearSftpAccount();
}

// The MAC row also fixes the cipher to aes128-ctr. sshd's default ciphers include AEAD ones, with
// which the MAC list is not used, and the upload would then not be refused for its MACs.
INSTANTIATE_TEST_SUITE_P(
    Configurations, WeakOpenSshTest,
    ::testing::Values(
        SshdCase{
            "KeyExchangeGroup1Sha1", {"KexAlgorithms diffie-hellman-group1-sha1"}, "key exchange"},
        SshdCase{"Cipher3desCbc", {"Ciphers 3des-cbc"}, "cipher"},
        SshdCase{"MacHmacMd5", {"Ciphers aes128-ctr", "MACs hmac-md5,hmac-sha1"}, "MAC"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kavro::sshtest
