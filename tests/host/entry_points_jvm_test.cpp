// The native entry points, called through the JVM (so the exported JNI names are resolved by
// the VM itself) with byte arrays and strings made in Java.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/jni_env.h"
#include "engine/jni/jni_text.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "host/contact_lookup.h"
#include "host/entry_handlers.h"
#include "tests/host/jvm_fixture.h"

namespace jni = kavro::engine::jni;
using namespace kavro::test;
using namespace std::chrono_literals;

namespace {

// Calls a native method of the host class as Java would.
void CallEntry(const char* method, const char* sig, std::vector<jvalue> args) {
    JNIEnv* env = Env();
    // The lookup matches name and signature exactly; on a mismatch it returns null and leaves a
    // NoSuchMethodError pending.
    jmethodID id = env->GetStaticMethodID(HostClass(), method, sig);
    // A failed ASSERT returns from this helper only, so the calling test carries on after the
    // failure is recorded.
    ASSERT_NE(id, nullptr) << method << sig;
    // The JVM reads the jvalue entries by position as the signature dictates, so args must hold
    // the same number and kinds of values in the same order.
    env->CallStaticVoidMethodA(HostClass(), id, args.data());
    ExpectNoPendingException(env);
}

// The result only borrows the reference: whoever owns it must keep it alive until the call has
// returned.
jvalue Obj(jobject o) {
    jvalue v;
    v.l = o;
    return v;
}
jvalue Int(jint i) {
    jvalue v;
    v.i = i;
    return v;
}

// Byte arrays for the entry points; deleted with the holder.
class Bytes {
  public:
    // Makes a new Java array from the full length of the view, zero bytes included, which the
    // tests with embedded zeros depend on.
    explicit Bytes(std::string_view text) : m_ref(jni::NewByteArray(Env(), text)) {}
    // Takes over an existing local reference, which the caller must then not delete. A null is
    // accepted and is passed on as a Java null argument.
    explicit Bytes(jbyteArray ref) : m_ref(ref) {}
    // Local references belong to the thread that made them, so a holder must be destroyed on the
    // thread that created it.
    ~Bytes() {
        if (m_ref)
            Env()->DeleteLocalRef(m_ref);
    }
    // A copy would delete the same local reference a second time.
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    jvalue Value() const { return Obj(m_ref); }

  private:
    jbyteArray m_ref;
};

// Java's own encoding of Probe.sample(), and Java's own String of it.
std::string SampleUtf8() {
    const std::vector<unsigned char> b = CallStaticBytes(kProbe, "sampleUtf8");
    return std::string(b.begin(), b.end());
}
// Returns a new local reference that the caller has to delete.
jstring SampleString() {
    jclass probe = Class(kProbe);
    jmethodID id = Env()->GetStaticMethodID(probe, "sample", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(Env()->CallStaticObjectMethod(probe, id));
    ExpectNoPendingException(Env());
    return text;
}

void SendData(const Bytes& key, const Bytes& value) {
    CallEntry("SendData", "([B[B)V", {key.Value(), value.Value()});
}
// The Bytes constructors are explicit, so plain text arguments choose this overload. The two
// temporaries live until the inner call has returned.
void SendData(std::string_view key, std::string_view value) {
    SendData(Bytes(key), Bytes(value));
}

// The position in this list ties a key to its entry in Snapshot, so tests can compare both by
// index.
constexpr const char* kKeys[] = {
    "APP_VERSION_NAME",    "DEVICE_IP",     "FTP_DIR",          "PHONE_NUMBER", "AUTO_RECORD_DIR",
    "AUTO_RECORD_TXT_DIR", "ERR_TXT_DIR",   "DEFAULT_DIR",      "DEVICE_NAME",  "OS_VERSION",
    "M4A_TXT_DIR",         "LOG_TXT_DIR",   "APP_VERSION_CODE", "APK_DIR",      "ROOT_DIR",
    "SIM_OPERATOR",        "DEVICE_COMPANY"};

std::vector<std::string> Snapshot() {
    std::vector<std::string> values;
    // The lookup result is dereferenced unchecked, so kKeys may hold only keys that FindHostConfig
    // knows.
    for (const char* key : kKeys)
        values.push_back(FindHostConfig(key)->Get());
    return values;
}

class EntryPoints : public ::testing::Test {
  protected:
    // Handlers, queued UI work and host settings outlive a single test. Setting the log directory
    // again matters because the seventeen-key test overwrites LOG_TXT_DIR with "value 11".
    void SetUp() override {
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
        m_logDir = DataDir() + "/entry-log";
        // The directory is created before its path is announced, so that log writes have somewhere
        // to go.
        std::filesystem::create_directories(m_logDir);
        SendData("LOG_TXT_DIR", m_logDir);
        SendData("PHONE_NUMBER", "01055554444");
    }
    void TearDown() override {
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
    }
    static std::string Log() { return ReadFile(CurrentLogFilePath()); }

    std::string m_logDir;
};

TEST_F(EntryPoints, SendDataSetsEachOfTheSeventeenKeys) {
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        // Distinct values, all written before the first is read, expose two keys that share one
        // setting.
        SendData(kKeys[i], "value " + std::to_string(i));
    }
    const std::vector<std::string> values = Snapshot();
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        EXPECT_EQ(values[i], "value " + std::to_string(i)) << kKeys[i];
    }
    SendData("DEVICE_NAME", "replaced");
    EXPECT_EQ(g_strDeviceName.Get(), "replaced");
}

TEST_F(EntryPoints, SendDataTellsItsHandlerWhichKeyItStoredAfterStoringIt) {
    std::vector<std::pair<std::string, std::string>> seen;  // key, its value when told
    kavro::host::EntryHandlers().Amend([&seen](kavro::host::CEntryHandlers& h) {
        h.ConfigDelivered = [&seen](const std::string& key) {
            seen.emplace_back(key, FindHostConfig(key)->Get());
        };
    });
    SendData("LOG_TXT_DIR", m_logDir + "/again");
    SendData("UNKNOWN_KEY", "x");
    SendData("DEVICE_NAME", "phone");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LOG_TXT_DIR", m_logDir + "/again"}, {"DEVICE_NAME", "phone"}};
    EXPECT_EQ(seen, expected);
    SendData("LOG_TXT_DIR", m_logDir);
}

TEST_F(EntryPoints, SendDataIgnoresUnknownAndWrongCaseKeys) {
    SendData("DEVICE_NAME", "kept");
    const std::vector<std::string> before = Snapshot();
    // The variants differ from a real key by case, by a space at either end or by being only its
    // beginning, so they pass only if keys are compared exactly. Comparing the whole snapshot also
    // catches a value landing under another key.
    for (const char* key : {"UNKNOWN_KEY", "device_name", "Device_Name", "DEVICE_NAME ",
                            " DEVICE_NAME", "DEVICE", ""}) {
        SendData(key, "changed");
        EXPECT_EQ(Snapshot(), before) << "key '" << key << "'";
    }
    // A key cut by a zero byte is compared as the text before it.
    SendData(std::string_view("DEVICE_NAME\0XYZ", 15), "by-zero-key");
    EXPECT_EQ(g_strDeviceName.Get(), "by-zero-key");
}

TEST_F(EntryPoints, SendDataValueStopsAtTheFirstZeroByteAndNullIsEmpty) {
    // The length 10 is given explicitly (2 digits, the zero, 7 letters); without it the view
    // itself would stop at the zero and the entry point would not be tested.
    SendData("OS_VERSION", std::string_view("14\0garbage", 10));
    EXPECT_EQ(g_strOSVersion.Get(), "14");
    SendData("OS_VERSION", std::string_view("\0x", 2));
    EXPECT_EQ(g_strOSVersion.Get(), "");
    // A non-empty value first, so that the empty result below can only come from the null array
    // and not from the check before it.
    SendData("OS_VERSION", "15");
    SendData(Bytes("OS_VERSION"), Bytes(static_cast<jbyteArray>(nullptr)));
    EXPECT_EQ(g_strOSVersion.Get(), "");
    const std::vector<std::string> before = Snapshot();
    // A null key matches no setting, so the whole snapshot has to stay the same.
    SendData(Bytes(static_cast<jbyteArray>(nullptr)), Bytes("x"));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(EntryPoints, SendDataKeepsJavasUtf8BytesExactly) {
    jbyteArray sample = static_cast<jbyteArray>(nullptr);
    {
        jclass probe = Class(kProbe);
        jmethodID id = Env()->GetStaticMethodID(probe, "sampleUtf8", "()[B");
        sample = static_cast<jbyteArray>(Env()->CallStaticObjectMethod(probe, id));
        ExpectNoPendingException(Env());
    }
    // The temporary holder takes over sample and deletes it at the end of this statement.
    SendData(Bytes("DEVICE_NAME"), Bytes(sample));
    EXPECT_EQ(g_strDeviceName.Get(), SampleUtf8());
    // The literal pins the text itself; the check above would also pass if both sides were wrong
    // in the same way. The emoji matter because JNI's modified UTF-8 encodes such characters
    // differently from standard UTF-8.
    EXPECT_EQ(g_strDeviceName.Get(), "😀한글 🇰🇷 é");
}

TEST_F(EntryPoints, InitNativeAppRunsReturnNativeOnlyWhenTheUiQueueIsDrained) {
    // Needs no lock: the handler is expected to run inside RunPending on this thread, after the
    // host thread has been joined.
    std::vector<std::pair<int, std::string>> seen;
    std::thread::id ranOn;
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.ReturnNative = [&](int type, const std::string& text) {
            seen.emplace_back(type, text);
            ranOn = std::this_thread::get_id();
        };
    });
    // From a host thread other than the UI thread (the test's main thread drains the queue).
    std::thread host([] {
        // A JNIEnv is valid on one thread only, so this thread attaches to get its own and must
        // detach before it ends.
        JNIEnv* env = nullptr;
        kavro::engine::jni::GetJavaVM()->AttachCurrentThread(reinterpret_cast<void**>(&env),
                                                             nullptr);
        jmethodID id = env->GetStaticMethodID(HostClass(), "InitNativeApp", "(I[B)V");
        jbyteArray text = jni::NewByteArray(env, "CAMERA 권한");
        env->CallStaticVoidMethod(HostClass(), id, 1, text);
        env->DeleteLocalRef(text);
        kavro::engine::jni::GetJavaVM()->DetachCurrentThread();
    });
    // After the join the native method has returned, so an entry point that called the handler
    // directly would already have filled seen.
    host.join();
    EXPECT_TRUE(seen.empty()) << "ReturnNative ran before the UI thread drained its queue";
    EXPECT_EQ(kavro::engine::UiThreadQueue::Instance().Size(), 1u);
    // Checked before the queue is drained, which shows that the log line is written during the
    // call itself and not by the posted work.
    EXPECT_NE(Log().find("InitNativeApp (1), (CAMERA 권한)"), std::string::npos) << Log();

    EXPECT_EQ(kavro::engine::UiThreadQueue::Instance().RunPending(), 1u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::pair<int, std::string>{1, "CAMERA 권한"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // Without a handler the posted work does nothing harmful.
    kavro::host::EntryHandlers().Amend(
        [&](kavro::host::CEntryHandlers& h) { h.ReturnNative = nullptr; });
    // The work is still queued and counted as run although no handler is installed; only seen
    // stays at one entry.
    CallEntry("InitNativeApp", "(I[B)V", {Int(5), Bytes("").Value()});
    EXPECT_EQ(kavro::engine::UiThreadQueue::Instance().RunPending(), 1u);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_NE(Log().find("InitNativeApp (5), ()"), std::string::npos);
}

TEST_F(EntryPoints, AddToNativeLogWritesTheTextVerbatim) {
    // The percent sequences would be expanded, or would read arguments that were not passed, if
    // the text were used as a printf format.
    const std::string text = "host says %s %d %n 100% 한글 😀";
    CallEntry("AddToNativeLog", "([B)V", {Bytes(text).Value()});
    // The space before and the newline after pin the end of the log line, so nothing may be added
    // behind the text.
    EXPECT_NE(Log().find(" " + text + "\n"), std::string::npos) << Log();
}

TEST_F(EntryPoints, CallbackFindAddressBeforeTheWaitIsNotLost) {
    // The ticket is taken before the callback arrives, so the answer belongs to this lookup.
    const auto ticket = kavro::host::BeginContactLookup();
    CallEntry("CallbackFindAddress", "([B)V", {Bytes("홍길동😀").Value()});
    std::string name;
    // With a timeout of 0 ms there is no time for a later answer, so success means the name was
    // already stored when the wait began.
    ASSERT_TRUE(kavro::host::WaitContactName(ticket, 0ms, &name));
    EXPECT_EQ(name, "홍길동😀");
    // The global name is read under g_muWait, the mutex that goes with it.
    std::lock_guard<std::mutex> lock(g_muWait);
    EXPECT_EQ(g_strFindAddress, "홍길동😀");
}

TEST_F(EntryPoints, TelephonyEntryPointsForwardJavaStringsExactly) {
    std::mutex m;
    std::vector<std::string> seen;
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.IncomingNumber = [&](const std::string& n) {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back("in:" + n);
        };
    });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.InboundOffhook = [&] {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back("offhook");
        };
    });
    kavro::host::EntryHandlers().Amend([&](kavro::host::CEntryHandlers& h) {
        h.DisconnectCall = [&](const std::string& t) {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back("dc:" + t);
        };
    });
    jstring sample = SampleString();
    CallEntry("SendIncomingNumber", "(Ljava/lang/String;)V", {Obj(sample)});
    CallEntry("SendInboundOffhook", "()V", {});
    CallEntry("DisconnectCall", "(Ljava/lang/String;)V", {Obj(sample)});
    // A null Java string still reaches the handler, as empty text; it produces the final "dc:"
    // entry.
    CallEntry("DisconnectCall", "(Ljava/lang/String;)V", {Obj(nullptr)});
    Env()->DeleteLocalRef(sample);
    const std::string expected = SampleUtf8();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"in:" + expected, "offhook", "dc:" + expected, "dc:"}));

    // Nothing installed: the entry points return quietly.
    kavro::host::EntryHandlers().Uninstall();
    jstring number = jni::NewJavaString(Env(), "01012345678");
    CallEntry("SendIncomingNumber", "(Ljava/lang/String;)V", {Obj(number)});
    CallEntry("SendInboundOffhook", "()V", {});
    CallEntry("DisconnectCall", "(Ljava/lang/String;)V", {Obj(number)});
    Env()->DeleteLocalRef(number);
    // Still the four entries from above, so none of the three calls after Uninstall reached an old
    // handler.
    EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
