// Where a request ends: the server's framing of requests that have no terminator.
#include <gtest/gtest.h>

#include "tests/sim/raw_client.h"
#include "tests/sim/sim_process.h"
#include "tools/kavro-sim/framing.h"

namespace kavro::sim {
namespace {

using simtest::kTestKey;
using simtest::Wire;

// Checks how the server decides from the bytes received so far whether a request is complete,
// needs more or is already wrong. The code before the "&" sets how many fields to expect, and the
// decrypted text is counted against that. EvaluateFrame judges a whole text at once with cipher,
// while RequestFramer takes it in pieces with blocks; both use the same key and must reach the
// same state. The final flag, or Finish, means that no more bytes will come, which turns waiting
// into a definite error.
class FramingTest : public ::testing::Test {
  protected:
    void SetUp() override { cipher.Initialize(kTestKey); }
    Frame Eval(const std::string& wire, bool final = false) {
        return EvaluateFrame(wire, cipher, final);
    }
    CAESEncrypt cipher;
    BlockCipher blocks{kTestKey};
};

TEST_F(FramingTest, EveryWorkCodeIsCompleteExactlyWithItsFields) {
    struct Case {
        const char* code;
        std::string plain;
    };
    const std::string head = "0000&agent01svc01김상담&TOKEN&";
    const Case cases[] = {
        {"1001", "0000&agent01&svc01&김상담&010&pw&&"},
        {"1002", "0000&agent01&svc01&김상담&&TOKEN&&12&"},
        {"1003", head},
        {"1005", head + "1&A반&&"},
        {"1008", head + "1&&&&&&&&&&"},
        {"1010", head + "1&&&&&"},
        {"1011", head + "A001&"},
        {"1012", head + "01012345678"},
        {"1013", head + "&8&0101&3&"},
        {"1014", head + "A001&0101&1&1&0000&a&b&c&d&memo&ID&&"},
        {"1015", head + "ID&3&3&8&"},
        {"1017", head},
    };
    for (const Case& c : cases) {
        const std::string wire = Wire(c.code, c.plain);
        const Frame whole = Eval(wire);
        EXPECT_EQ(whole.state, FrameState::kComplete) << c.code;
        EXPECT_EQ(whole.code, c.code);
        // One "&"-field less, the same text is not complete (except where the missing "&" is
        // the optional end of "1012").
        const std::string shorter = c.plain.substr(0, c.plain.rfind('&'));
        // Without its last separator, "0000&...&TOKEN&" becomes "0000&...&TOKEN". It waits while
        // more may come and is kIncomplete at the end, not kBadHex, because the blocks themselves
        // are whole.
        if (std::string(c.code) != "1012") {
            EXPECT_EQ(Eval(Wire(c.code, shorter)).state, FrameState::kNeedMore) << c.code;
            EXPECT_EQ(Eval(Wire(c.code, shorter), true).state, FrameState::kIncomplete) << c.code;
        }
        // Cut inside the hexadecimal: wait, and at the end it is bad hexadecimal.
        const std::string cut = wire.substr(0, wire.size() - 7);
        EXPECT_EQ(Eval(cut).state, FrameState::kNeedMore) << c.code;
        EXPECT_EQ(Eval(cut, true).state, FrameState::kBadHex) << c.code;
    }
}

// The text splits at its 16 separators into 17 parts, one more than the 16 pieces of "1014". The
// surplus goes to the memo, piece 12, which becomes "x&y", and "ID" stays at 13.
TEST_F(FramingTest, AFieldThatIsNotLastDoesNotEndTheRequestEarly) {
    // A memo with "&" adds fields; the request is complete only at its real end.
    const std::string plain = "0000&id&T&A001&0101&1&1&0000&a&b&c&d&x&y&ID&&";
    EXPECT_EQ(Eval(Wire("1014", plain)).state, FrameState::kComplete);
    std::vector<std::string> pieces;
    ASSERT_TRUE(SplitPieces(*FindWorkCode("1014"), plain, &pieces));
    ASSERT_EQ(pieces.size(), 16u);
    EXPECT_EQ(pieces[12], "x&y");
    EXPECT_EQ(pieces[13], "ID");
}

// A prefix waits only while it can still become a valid request: "100" may grow into "1003&", but
// "10a" and "1003x" cannot. Lowercase digits and spaces are refused as hexadecimal.
TEST_F(FramingTest, WrongFromTheStartIsKnownAtOnce) {
    EXPECT_EQ(Eval("x").state, FrameState::kGarbage);
    EXPECT_EQ(Eval("10a").state, FrameState::kGarbage);
    EXPECT_EQ(Eval("1003x").state, FrameState::kGarbage);
    EXPECT_EQ(Eval("100").state, FrameState::kNeedMore);
    EXPECT_EQ(Eval("100", true).state, FrameState::kGarbage);
    EXPECT_EQ(Eval("1018&").state, FrameState::kUnknownCode);
    EXPECT_EQ(Eval("1003&").state, FrameState::kNeedMore);
    EXPECT_EQ(Eval("1003&", true).state, FrameState::kBadHex);
    EXPECT_EQ(Eval("1003&00ff").state, FrameState::kBadHex);
    EXPECT_EQ(Eval("1003&00 F").state, FrameState::kBadHex);
    // The first block under another key is not "0000&": refused before the rest arrives.
    const std::string other = Wire("1003", "0000&agent01svc01김상담&TOKEN&", "Another-Key-9876");
    // Five characters of head and 32 of hexadecimal make exactly one cipher block, the least that
    // can be decrypted and compared with "0000&".
    EXPECT_EQ(Eval(other.substr(0, 5 + 32)).state, FrameState::kWrongKey);
}

TEST_F(FramingTest, WholeBlocksOfAPrefixWaitForTheRest) {
    const std::string wire = Wire("1001", "0000&agent01&svc01&김상담&010&password&&");
    // Makes sure the wire has more than two blocks, so that the one-block prefix below really
    // lacks fields.
    ASSERT_GT(wire.size(), 5u + 64);
    EXPECT_EQ(Eval(wire.substr(0, 5 + 32)).state, FrameState::kNeedMore);
    EXPECT_EQ(Eval(wire.substr(0, 5 + 32), true).state, FrameState::kIncomplete);
    EXPECT_EQ(Eval(wire).state, FrameState::kComplete);
}

TEST_F(FramingTest, ReadingPieceByPieceClassifiesAsTheWholeText) {
    const std::string login = Wire("1001", "0000&agent01&svc01&김상담&010&pw&&");
    const std::string memo = Wire("1014", "0000&id&T&A001&0101&1&1&0000&a&b&c&d&x&y&ID&&");
    std::string zeroInside = "0000&id&T&A001&";
    // Index 9 is the separator after "T", so the decrypted text is cut to "0000&id&T". The
    // separators behind the zero must not count, or the request would pass as complete.
    zeroInside[9] = '\0';  // decrypted text ends at its first zero byte
    const std::string wires[] = {
        login,
        memo,
        login + "\n",
        login.substr(0, login.size() - 32),
        login.substr(0, login.size() - 7),
        Wire("1011", zeroInside),
        Wire("1003", "0000&agent01svc01김상담&TOKEN&", "Another-Key-9876"),
        "1003&00ff",
        "1018&ABCD",
        "10a",
        "1003&",
        "100",
    };
    for (const std::string& wire : wires) {
        // Every split into a head and a rest, and one byte at a time.
        for (size_t cut = 0; cut <= wire.size(); ++cut) {
            RequestFramer framer(&blocks);
            framer.Append(std::string_view(wire).substr(0, cut));
            // The state after the head alone must already match, since the server acts on it
            // before the rest arrives.
            EXPECT_EQ(framer.State(), Eval(wire.substr(0, cut)).state) << wire << " at " << cut;
            framer.Append(std::string_view(wire).substr(cut));
            const Frame whole = Eval(wire);
            EXPECT_EQ(framer.State(), whole.state) << wire << " cut at " << cut;
            const Frame final = Eval(wire, true);
            EXPECT_EQ(framer.Finish(), final.state) << wire << " cut at " << cut;
            const Frame taken = framer.TakeFrame(final.state);
            EXPECT_EQ(taken.code, final.code);
            // The decrypted text is compared only for these two states, where the key was right
            // and the blocks were whole; for the others just the state and the code must agree.
            if (final.state == FrameState::kComplete || final.state == FrameState::kIncomplete) {
                EXPECT_EQ(taken.plain, final.plain) << wire;
            }
        }
        RequestFramer bytewise(&blocks);
        for (char c : wire) {
            // The view points at the loop variable, so Append has to take over the byte before it
            // returns.
            bytewise.Append(std::string_view(&c, 1));
        }
        EXPECT_EQ(bytewise.Finish(), Eval(wire, true).state) << wire;
    }
}

TEST_F(FramingTest, ARequestLongerThanTheCipherTakesIsBadHexadecimal) {
    // Two texts the cipher takes, one after the other: longer than it decrypts at once.
    const std::string half(CAESEncrypt::kMaxPlain - 16, 'x');
    // The first text is 10 + kMaxPlain - 16 bytes, six below the limit, so each Encrypt call is
    // within bounds and only the joined hexadecimal is too long. Its three separators are too few
    // for "1014", so it cannot end early.
    const std::string wire = Wire("1014", "0000&id&T&" + half) + cipher.Encrypt(half);
    ASSERT_GT(wire.size(), CAESEncrypt::kMaxHex + 5);
    RequestFramer framer(&blocks);
    EXPECT_EQ(framer.Append(wire), Eval(wire).state);
    EXPECT_EQ(framer.State(), FrameState::kBadHex);
}

}  // namespace
}  // namespace kavro::sim
