/*
 * Runs CAESEncrypt against published AES vectors, the openssl command and its own inverse, then
 * pins its padding, length limits, exception texts and behaviour under threads. Encrypt takes raw
 * bytes and returns uppercase hex, while the decrypt calls take that hex and return bytes with the
 * blank padding still attached. An instance must be given a key through Initialize before either
 * direction works. Helpers convert between the two forms and turn a thrown CAESException into text
 * that can be compared.
 */
#include "protocol/aes_encrypt.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

std::string FromHex(const std::string& hex) {
    std::string out;
    // Takes two digits at a time, so "0a1" gives the single byte 0x0a and drops the last digit. A
    // pair that does not start like a number makes std::stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        // The unsigned char cast is needed because std::toupper is undefined for negative values
        // other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// Only CAESException is turned into text; another exception type escapes and fails the calling
// test. The message is copied into the returned string before the exception object is destroyed.
std::string ErrorOf(auto&& fn) {
    try {
        fn();
    } catch (const CAESException& e) {
        return e.what();
    }
    return "no error";
}

// Exactly 16 bytes, the AES-128 key length.
const std::string kKey = "KavroTestKey0001";

// With a zero IV one block of CBC is one block of the raw cipher: the FIPS-197 vectors hold.
TEST(CipherTest, Fips197Vectors) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const std::array<Vector, 2> vectors{{
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
    }};
    for (const auto& v : vectors) {
        CAESEncrypt c;
        ASSERT_TRUE(c.Initialize(FromHex(v.key)));
        EXPECT_EQ(Upper(v.cipher), c.Encrypt(FromHex(v.plain)));
        // DecryptAll is needed here because the first plaintext begins with byte 00, where Decrypt
        // would stop and return nothing.
        EXPECT_EQ(FromHex(v.plain), c.DecryptAll(Upper(v.cipher)));
    }
}

// The same texts through the openssl command line (blank-padded by hand, zero IV, no padding).
TEST(CipherTest, MatchesOpensslCommand) {
    CAESEncrypt c;
    c.Initialize(kKey);
    const auto hex = [](const std::string& bytes) {
        std::string out;
        // Reading bytes as unsigned matters for the Korean text: a signed 0xEC would print as
        // ffffffec, and the three-byte buffer would keep only "ff".
        for (unsigned char ch : bytes) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", ch);
            out += b;
        }
        return out;
    };
    for (const std::string text : {"hello", "0000&agent01svc01kim&TOKEN&", "exactly16bytes!!",
                                   "상담원 김철수 & 고객^메모"}) {
        std::string padded = text;
        // Rounds the byte count, not the character count, up to whole blocks: 5 becomes 20 / 16 *
        // 16 = 16, while 16 stays 16 and gains no extra block.
        padded.resize((text.size() + 15) / 16 * 16, ' ');
        const kavro::testsupport::CRunResult r = kavro::testsupport::RunChild(
            {.argv = {"openssl", "enc", "-aes-128-cbc", "-nopad", "-K", hex(kKey), "-iv",
                      "00000000000000000000000000000000"},
             .input = padded,
             .err = kavro::testsupport::EOutput::kPipe},
            20000);
        // Stops at the first failed run, since its output would not be worth comparing; stderr is
        // piped so that the message can say why.
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_EQ(Upper(hex(r.out)), c.Encrypt(text)) << text;
    }
}

TEST(CipherTest, BlankPaddingToWholeBlocksAndDeterministic) {
    CAESEncrypt c;
    c.Initialize(kKey);
    EXPECT_EQ(32u, c.Encrypt("abcde").size());
    EXPECT_EQ(32u, c.Encrypt(std::string(16, 'x')).size());
    EXPECT_EQ(64u, c.Encrypt(std::string(17, 'x')).size());
    EXPECT_EQ(c.Encrypt("same text"), c.Encrypt("same text"));
    EXPECT_EQ("abcde" + std::string(11, ' '), c.Decrypt(c.Encrypt("abcde")));
    const std::string hex = c.Encrypt("0000&ok&한글");
    EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789ABCDEF"));
}

TEST(CipherTest, DecryptRules) {
    CAESEncrypt c;
    c.Initialize(kKey);
    EXPECT_EQ("Decrypt exception 2", ErrorOf([&] { c.Decrypt(""); }));
    // 30 digits make 15 bytes, one short of a block.
    EXPECT_EQ("Decrypt exception 2", ErrorOf([&] { c.Decrypt(std::string(30, 'A')); }));
    // A final unpaired character is ignored.
    const std::string hex = c.Encrypt("odd length");
    EXPECT_EQ(c.Decrypt(hex), c.Decrypt(hex + "F"));
    // Lowercase digits are invalid and do not give back the sender's text.
    std::string lower = hex;
    for (char& ch : lower) {
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    EXPECT_NE(c.Decrypt(hex), c.Decrypt(lower));
    // The result stops at the first zero byte.
    EXPECT_EQ("ab", c.Decrypt(c.Encrypt(std::string("ab\0cd", 5))));
}

TEST(CipherTest, ErrorTexts) {
    CAESEncrypt fresh;
    EXPECT_EQ("Encrypt exception 1", ErrorOf([&] { fresh.Encrypt("x"); }));
    // 32 valid digits form one whole block, so the missing key is the only reason left to refuse.
    EXPECT_EQ("Decrypt exception 1", ErrorOf([&] { fresh.Decrypt(std::string(32, 'A')); }));
    EXPECT_EQ("MakeKey exception Empty key", ErrorOf([&] { fresh.Initialize(""); }));
    EXPECT_EQ("MakeKey exception Incorrect key length",
              ErrorOf([&] { fresh.Initialize("short"); }));
    // Rejected keys must leave the instance without a key.
    EXPECT_FALSE(fresh.IsKeyed());
    CAESEncrypt c;
    c.Initialize(kKey);
    EXPECT_EQ("Encrypt exception 2", ErrorOf([&] { c.Encrypt(""); }));
    EXPECT_EQ("CAESEncrypt::Encrypt exception error length must be at most 30000",
              ErrorOf([&] { c.Encrypt(std::string(30001, 'a')); }));
    EXPECT_EQ("no error", ErrorOf([&] { c.Encrypt(std::string(30000, 'a')); }));
    EXPECT_EQ("CAESEncrypt::Decrypt exception error length must be at most 90003",
              ErrorOf([&] { c.Decrypt(std::string(90004, 'A')); }));
    // 90003 passes the length limit but fails the block rule: without the unpaired digit it is
    // 45001 bytes, which is 2812 blocks and 9 bytes over.
    EXPECT_EQ("Decrypt exception 2", ErrorOf([&] { c.Decrypt(std::string(90003, 'A')); }));
}

TEST(CipherTest, ReplyFormChecks) {
    struct Case {
        std::string text;
        bool wellFormed;
    };
    const std::array<Case, 10> cases{{
        {std::string(32, 'A'), true},
        {std::string(64, '0'), true},
        {std::string(32, 'A') + "F", true},   // a final unpaired character is ignored
        {std::string(32, 'A') + "\n", true},  // whatever it is
        {"", false},
        {"A", false},
        {std::string(31, 'A'), false},
        {std::string(48, 'A'), false},
        {std::string(31, 'A') + "a", false},
        {std::string(31, 'A') + "G", false},
    }};
    for (const auto& c : cases) {
        EXPECT_EQ(c.wellFormed, CAESEncrypt::IsWellFormedHex(c.text)) << c.text;
    }
}

// Lengths around every block boundary, from one block to the largest text, both directions.
TEST(CipherTest, RoundTripAtEveryBlockBoundary) {
    CAESEncrypt c;
    c.Initialize(kKey);
    for (size_t len :
         {1u, 15u, 16u, 17u, 31u, 32u, 33u, 1023u, 1024u, 4095u, 4097u, 29999u, 30000u}) {
        std::string text(len, '\0');
        for (size_t i = 0; i < len; ++i) {
            // Yields characters from '!' to 'z', never a blank or a zero byte, so padding cannot
            // be mistaken for text. For length 17 the first is '!' + 17, which is '2'.
            text[i] = static_cast<char>('!' + (i * 7 + len) % 90);
        }
        const std::string hex = c.Encrypt(text);
        const size_t padded = (len + 15) / 16 * 16;
        ASSERT_EQ(2 * padded, hex.size()) << len;
        std::string expected = text;
        expected.resize(padded, ' ');
        EXPECT_EQ(expected, c.DecryptAll(hex)) << len;
    }
}

// Each thread keeps its own keyed contexts; instances with different keys, and a key replaced
// while others encrypt, never mix (run under ThreadSanitizer in the thread build).
TEST(CipherTest, ConcurrentUseAndRekeying) {
    CAESEncrypt shared;
    shared.Initialize(kKey);
    CAESEncrypt other;
    other.Initialize("AnotherKey000002");
    CAESEncrypt reference;
    // A separate instance supplies the expected text, so shared is not checked against itself.
    reference.Initialize(kKey);
    const std::string text = "0000&agent01svc01kim&TOKEN&상담원&";
    const std::string expectShared = reference.Encrypt(text);
    const std::string expectOther = other.Encrypt(text);
    std::string padded = text;
    padded.resize((text.size() + 15) / 16 * 16, ' ');
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while workers run; the other locals
        // are captured by reference and must outlive the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each worker switches between the two keys, using other for one round in three,
                // at a different offset per thread, so a context kept for the wrong instance would
                // show up as a mismatch.
                const bool useOther = (i + t) % 3 == 0;
                const CAESEncrypt& c = useOther ? other : shared;
                const std::string hex = c.Encrypt(text);
                if (hex != (useOther ? expectOther : expectShared) || c.Decrypt(hex) != padded) {
                    ++wrong;
                }
            }
        });
    }
    // Keyed again with the same key while the workers run: every text stays right.
    for (int i = 0; i < 50; ++i) {
        shared.Initialize(kKey);
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(0, wrong.load());
    // A new key takes effect on the next text of a thread that already holds the old one.
    shared.Initialize("AnotherKey000002");
    EXPECT_EQ(expectOther, shared.Encrypt(text));
}

}  // namespace
