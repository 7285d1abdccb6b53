// HostCall against a real JVM: every call shape, failure results, exceptions, texts, threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_text.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "host/host_call.h"
#include "tests/host/jvm_fixture.h"

namespace jni = kavro::engine::jni;
using namespace kavro::test;

namespace {

// Drives the HostCall wrappers against a Java probe class that records the calls it receives. A
// wrapper finds its Java method by name plus a signature that follows from the C++ argument types
// and the return type, and that combination is called a shape here. One table walks through the
// shapes, while the remaining tests cover missing and throwing methods, exact text transfer,
// thread attachment and leftover references. ProbeCalls returns the record as lines of text and
// empties it, so tests also call it just to start from, or leave behind, an empty record.
constexpr const char* P = kProbe;

// One row of the shape table. Results are turned into text so that void, bool, int and float calls
// can share one comparison.
struct Shape {
    const char* name;
    std::function<std::string()> call;  // returns the result as text ("" for void)
    const char* recorded;               // what Probe saw
    const char* result;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Shape& c, std::ostream* os) {
    *os << c.name;
}

std::string B(bool b) {
    return b ? "true" : "false";
}

class HostCallShapes : public ::testing::TestWithParam<Shape> {
  protected:
    // Drops what earlier tests recorded, since the test compares the whole record and not just its
    // end.
    void SetUp() override { ProbeCalls(); }
};

TEST_P(HostCallShapes, ReachJavaWithTheirArgumentsAndReturnTheResult) {
    const Shape& s = GetParam();
    EXPECT_EQ(s.call(), s.result);
    // Comes before ProbeCalls because ordinary JNI calls are not allowed while an exception is
    // pending.
    ExpectNoPendingException(Env());
    EXPECT_EQ(ProbeCalls(), s.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    AllShapes, HostCallShapes,
    ::testing::Values(
        Shape{"V",
              [] {
                  HostCall::jniCommonVoidCall("v0", P);
                  return std::string();
              },
              "v0", ""},
        Shape{"SV",
              [] {
                  HostCall::jniCommonVoidCall("vS", P, "하나");
                  return std::string();
              },
              "vS 하나", ""},
        Shape{"SSV",
              [] {
                  HostCall::jniCommonVoidCall("vSS", P, "a__b", "*28101012345678");
                  return std::string();
              },
              "vSS a__b|*28101012345678", ""},
        Shape{"ISSV",
              [] {
                  // The empty last argument shows up as nothing after the final bar, which tells
                  // it apart from an argument that was dropped.
                  HostCall::jniCommonVoidCall("vISS", P, 0, "01012345678", "");
                  return std::string();
              },
              "vISS 0|01012345678|", ""},
        Shape{"SIV",
              [] {
                  HostCall::jniCommonVoidCall("vSI", P, "토스트", 0);
                  return std::string();
              },
              "vSI 토스트|0", ""},
        Shape{"SZV",
              [] {
                  // The bool literal selects the bool overload and so a Z in the signature; an int
                  // in its place would look up a different Java method.
                  HostCall::jniCommonVoidCall("vSZ", P, "x", true);
                  return std::string();
              },
              "vSZ x|true", ""},
        Shape{"IV",
              [] {
                  HostCall::jniCommonVoidCall("vI", P, -42);
                  return std::string();
              },
              "vI -42", ""},
        Shape{"FV",
              [] {
                  // 1.25 has an exact binary form, so Java prints the same digits with no
                  // rounding.
                  HostCall::jniCommonVoidCall("vF", P, 1.25f);
                  return std::string();
              },
              "vF 1.25", ""},
        Shape{"ZV_true",
              [] {
                  HostCall::jniCommonVoidCall("vZ", P, true);
                  return std::string();
              },
              "vZ true", ""},
        Shape{"ZV_false",
              [] {
                  // Paired with the true row, so a wrapper that passes a constant cannot satisfy
                  // both.
                  HostCall::jniCommonVoidCall("vZ", P, false);
                  return std::string();
              },
              "vZ false", ""},
        Shape{"Z", [] { return B(HostCall::jniCommonBoolCall("z0", P)); }, "z0", "true"},
        Shape{"IZ_true", [] { return B(HostCall::jniCommonBoolCall("zI", P, 7u)); }, "zI 7",
              "true"},
        Shape{"IZ_false", [] { return B(HostCall::jniCommonBoolCall("zI", P, 8u)); }, "zI 8",
              "false"},
        Shape{"SZ", [] { return B(HostCall::jniCommonBoolCall("zS", P, "yes")); }, "zS yes",
              "true"},
        Shape{"SI", [] { return std::to_string(HostCall::jniCommonIntCall("iS", P, "한글😀")); },
              "iS 한글😀", "3"},
        Shape{"SZI",
              [] { return std::to_string(HostCall::jniCommonIntCall("iSZ", P, "q", false)); },
              "iSZ q|false", "22"},
        Shape{"SSII",
              [] { return std::to_string(HostCall::jniCommonIntCall("iSSI", P, "ab", "cde", 10)); },
              "iSSI ab|cde|10", "15"},
        Shape{"II", [] { return std::to_string(HostCall::jniCommonIntCall("iI", P, 21)); }, "iI 21",
              "42"},
        Shape{"F", [] { return std::to_string(HostCall::jniCommonFloatCall("f0", P)); }, "f0",
              "2.500000"},
        Shape{"B",
              [] {
                  HostCall::jniCommonVoidCallByte("b0", P);
                  return std::string();
              },
              "b0", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A method or class the host does not have: nothing is called, no exception stays pending.
TEST(HostCallLookup, MissingMethodOrClassGivesTheFailureResultOfEachShape) {
    ProbeCalls();
    // The first class exists but has no such method, and the second does not exist at all, so both
    // lookup steps fail once for each wrapper.
    for (const char* cls : {P, "kr/kavro/hosttest/NoSuchClass"}) {
        SCOPED_TRACE(cls);
        HostCall::jniCommonVoidCall("absent", cls);
        HostCall::jniCommonVoidCall("absent", cls, "x");
        HostCall::jniCommonVoidCall("absent", cls, "x", "y");
        HostCall::jniCommonVoidCall("absent", cls, 0, "x", "y");
        HostCall::jniCommonVoidCall("absent", cls, "x", 0);
        HostCall::jniCommonVoidCall("absent", cls, "x", true);
        HostCall::jniCommonVoidCall("absent", cls, 1);
        HostCall::jniCommonVoidCall("absent", cls, 1.0f);
        HostCall::jniCommonVoidCall("absent", cls, true);
        HostCall::jniCommonVoidCallByte("absent", cls);
        EXPECT_FALSE(HostCall::jniCommonBoolCall("absent", cls));
        EXPECT_FALSE(HostCall::jniCommonBoolCall("absent", cls, 7u));
        EXPECT_FALSE(HostCall::jniCommonBoolCall("absent", cls, "yes"));
        EXPECT_EQ(HostCall::jniCommonIntCall("absent", cls, "x"), 0);
        EXPECT_EQ(HostCall::jniCommonIntCall("absent", cls, "x", true), 0);
        EXPECT_EQ(HostCall::jniCommonIntCall("absent", cls, "x", "y", 1), 0);
        // The shape with a single int reports failure as -1, whereas the int shapes that begin
        // with a string report 0. Callers cannot test for one common failure value.
        EXPECT_EQ(HostCall::jniCommonIntCall("absent", cls, 1), -1);
        EXPECT_EQ(HostCall::jniCommonFloatCall("absent", cls), 0.0f);
        // A failed lookup raises a Java error. It has to be cleared inside the wrapper, or the
        // next JNI call on this thread would run with it pending.
        ExpectNoPendingException(Env());
    }
    // Right name, wrong signature: z0 exists only as "()Z".
    HostCall::jniCommonVoidCall("z0", P);
    // This asks for "(I)I" and the void call before it for "()V", so neither matches although the
    // name exists.
    EXPECT_EQ(HostCall::jniCommonIntCall("z0", P, 1), -1);
    ExpectNoPendingException(Env());
    EXPECT_EQ(ProbeCalls(), "");
}

class HostCallExceptions : public ::testing::Test {
  protected:
    // Points the log at a directory of its own, created first, because the test reads the logged
    // exception text back from the file.
    void SetUp() override {
        const std::string logDir = DataDir() + "/exception-log";
        std::filesystem::create_directories(logDir);
        SetHostConfigValue("LOG_TXT_DIR", logDir);
        SetHostConfigValue("PHONE_NUMBER", "01055554444");
        ProbeCalls();
    }
};

// A throwing host is logged and cleared; the calling thread keeps working.
TEST_F(HostCallExceptions, ThrowingHostMethodIsLoggedClearedAndGivesTheFailureResult) {
    // Captures nothing, so the same steps can run unchanged on the main thread and on a native
    // one.
    auto throwAll = [] {
        HostCall::jniCommonVoidCall("boomV", P, "이유");
        EXPECT_FALSE(HostCall::jniCommonBoolCall("boomZ", P));
        // The throwing method yields the same -1 as a missing one, so the result alone does not
        // tell the two apart; the log does.
        EXPECT_EQ(HostCall::jniCommonIntCall("boomI", P, 3), -1);
        // The thread is still usable right after.
        EXPECT_EQ(HostCall::jniCommonIntCall("iI", P, 4), 8);
        JNIEnv* env = jni::GetEnv();
        ASSERT_NE(env, nullptr);
        EXPECT_FALSE(env->ExceptionCheck());
    };
    throwAll();  // a Java thread (the one that created the VM)
    // The second run starts on a thread the JVM does not know yet, so HostCall has to attach it
    // before the first call.
    std::thread native(throwAll);
    native.join();

    // Two runs of four calls give eight lines. The "iI 4" at the end of each run proves that a
    // call made after three exceptions still reached Java.
    EXPECT_EQ(ProbeCalls(), "boomV 이유\nboomZ\nboomI 3\niI 4\nboomV 이유\nboomZ\nboomI 3\niI 4");
    const std::string log = ReadFile(CurrentLogFilePath());
    // The log entry joins method name and signature and then gives the exception's class and
    // message, so overloads can be told apart.
    EXPECT_NE(log.find("HostCall boomV(Ljava/lang/String;)V Java exception "
                       "(java.lang.IllegalStateException: boom 이유)"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("HostCall boomZ()Z Java exception (java.lang.IllegalArgumentException: boomZ)"),
        std::string::npos);
    EXPECT_NE(
        log.find(
            "HostCall boomI(I)I Java exception (java.lang.UnsupportedOperationException: boomI)"),
        std::string::npos);
}

// The code points are whole characters: an emoji is one entry here, not the two surrogates Java
// stores for it.
struct TextCase {
    const char* name;
    std::string utf8;
    std::vector<int> codePoints;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class HostCallText : public ::testing::TestWithParam<TextCase> {};

// The text Java receives has exactly the characters sent: its own UTF-8 encoding equals ours.
TEST_P(HostCallText, ArrivesInJavaUnchanged) {
    const TextCase& c = GetParam();
    // Passed as a C string, so a case with a zero byte inside would be cut short; the table has
    // none.
    HostCall::jniCommonVoidCall("keep", P, c.utf8.c_str());
    ExpectNoPendingException(Env());
    const std::vector<unsigned char> bytes = CallStaticBytes(P, "lastUtf8");
    // Two independent views of the stored string: its UTF-8 bytes must equal the input, and its
    // code points must equal the list written by hand.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.utf8);
    EXPECT_EQ(CallStaticInts(P, "lastCodePoints"), c.codePoints);
}

// The flag is two code points, so "🇰🇷 통화" gives five entries. The format and record texts check
// that percent signs arrive as they are: "%ED" stays three characters and is neither expanded nor
// decoded.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostCallText,
    ::testing::Values(
        TextCase{"empty", "", {}}, TextCase{"korean", "홍길동", {0xD64D, 0xAE38, 0xB3D9}},
        TextCase{"emoji", "😀", {0x1F600}},
        TextCase{"flag_and_korean", "🇰🇷 통화", {0x1F1F0, 0x1F1F7, 0x20, 0xD1B5, 0xD654}},
        TextCase{"format_chars", "%s %d 100%", {'%', 's', ' ', '%', 'd', ' ', '1', '0', '0', '%'}},
        TextCase{"record_info",
                 "1.2.3.4__u__s__%ED%99%8D__OUT",
                 {'1', '.', '2', '.', '3', '.', '4', '_', '_', 'u', '_', '_', 's', '_', '_',
                  '%', 'E', 'D', '%', '9', '9', '%', '8', 'D', '_', '_', 'O', 'U', 'T'}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(HostCallTextInvalid, MalformedUtf8ReachesJavaAsReplacementCharacters) {
    HostCall::jniCommonVoidCall("keep", P, "a\xFF\xED\xA0\x80z");
    ExpectNoPendingException(Env());
    // Four bad bytes give four replacement characters. 0xFF cannot occur in UTF-8, and ED A0 80
    // would encode a surrogate, so its three bytes are replaced one by one while 'a' and 'z'
    // survive.
    EXPECT_EQ(CallStaticInts(P, "lastCodePoints"),
              (std::vector<int>{'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 'z'}));
}

// Console workers call the host at once from many threads; each is attached on first use and
// detached when it ends, and no local reference is left behind (-Xcheck:jni would report it).
TEST(HostCallThreads, ManyNativeThreadsAttachOnceAndAreDetachedWhenTheyEnd) {
    constexpr int kThreads = 16;
    constexpr int kCalls = 200;
    // Earlier tests may already have called in from native threads, so the count is compared as a
    // difference from this baseline.
    const int callersBefore = CallStaticInt(P, "callerThreads", "kavro-native-");
    std::vector<std::thread> workers;
    // Each worker writes only the element at its own index, so these vectors need no lock. The
    // index t is captured by value because the loop goes on changing it.
    std::vector<int> wrong(kThreads, 0);
    std::vector<int> attached(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &wrong, &attached] {
            for (int i = 0; i < kCalls; ++i) {
                // The probe adds both text lengths and the number: thread 12 in round 5 expects 2
                // + 2 + 5 = 9. Results that vary by round reveal an answer meant for another call.
                if (HostCall::jniCommonIntCall("iSSI", P, "통화", std::to_string(t).c_str(), i) !=
                    2 + static_cast<int>(std::to_string(t).size()) + i) {
                    ++wrong[t];
                }
                if (!HostCall::jniCommonBoolCall("zI", P, 7u))
                    ++wrong[t];
            }
            // Asked on the worker itself and after its calls, because the answer concerns the
            // current thread.
            attached[t] = jni::AttachedByConsole() ? 1 : 0;
        });
    }
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        EXPECT_EQ(attached[t], 1) << "thread " << t;
    }
    // The 16 threads make 16 * 200 * 2 = 6400 calls, yet the count may grow by 16 only, so
    // attaching anew for each call would fail here.
    EXPECT_EQ(CallStaticInt(P, "callerThreads", "kavro-native-") - callersBefore, kThreads)
        << "each thread attached exactly once";
    // Valid only after the joins, since a worker is detached when it ends.
    EXPECT_EQ(ProbeLiveThreads("kavro-native-"), 0) << "a finished thread is still attached";
    // Throws away the thousands of recorded calls so that later tests do not find them.
    ProbeCalls();

    // The thread that created the VM is Java's own: used as it is and never detached.
    EXPECT_FALSE(jni::AttachedByConsole());
    void* env = nullptr;
    // GetEnv returns JNI_EDETACHED on a thread that is not attached, so JNI_OK shows that the
    // earlier calls did not detach this one.
    EXPECT_EQ(jni::GetJavaVM()->GetEnv(&env, JNI_VERSION_1_6), JNI_OK);
}

// Every call shape deletes the references it creates: on a console thread, which stays
// attached for its whole life, a forgotten local reference would keep its object alive until
// the thread ends. Probe watches each argument and result through weak references.
TEST(HostCallLocalRefs, NoShapeLeavesAReferenceBehindOnAConsoleThread) {
    // Starts at -1 so that a worker that did not get as far as the query cannot pass as zero
    // leaks.
    int live = -1;
    std::thread worker([&live] {
        for (int i = 0; i < 3; ++i) {
            HostCall::jniCommonVoidCall("vS", P, "a");
            HostCall::jniCommonVoidCall("vSS", P, "a", "b");
            HostCall::jniCommonVoidCall("vISS", P, i, "a", "b");
            HostCall::jniCommonVoidCall("vSI", P, "a", i);
            HostCall::jniCommonVoidCall("vSZ", P, "a", true);
            HostCall::jniCommonBoolCall("zS", P, "a");
            HostCall::jniCommonIntCall("iS", P, "a");
            HostCall::jniCommonIntCall("iSZ", P, "a", false);
            HostCall::jniCommonIntCall("iSSI", P, "a", "b", i);
            HostCall::jniCommonVoidCallByte("b0", P);
            // The throwing path counts too: its argument, and the references used while handling
            // the exception, must be released as on a normal return.
            HostCall::jniCommonVoidCall("boomV", P, "a");
        }
        // Still on the same thread, so anything leaked is still referenced.
        JNIEnv* env = jni::GetEnv();
        jclass probe = jni::FindClass(env, P);
        // Asked through plain JNI and not through HostCall, so the query is not one of the calls
        // being measured.
        jmethodID id = env->GetStaticMethodID(probe, "liveTracked", "()I");
        live = env->CallStaticIntMethod(probe, id);
        ExpectNoPendingException(env);
    });
    worker.join();
    ProbeCalls();
    EXPECT_EQ(live, 0);
}

}  // namespace
