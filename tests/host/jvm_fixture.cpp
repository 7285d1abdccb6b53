#include "tests/host/jvm_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_text.h"

namespace jni = kavro::engine::jni;

// Sanitizer settings of a program with a JVM inside: desktop/runner/jvm_sanitizer_options.cpp.

namespace kavro::test {
namespace {

JavaVM* g_vm = nullptr;        // created once by the environment, main thread
JNIEnv* g_env = nullptr;       // main thread only
jclass g_hostClass = nullptr;  // global reference
std::string g_testDir;         // this process's folder, holding the data folder
std::string g_dataDir;         // the desktop host's data folder (the host creates it)

// A UTF-8 locale makes the JVM encode file names (Korean recording names) as UTF-8.
void UseUtf8Locale() {
    const char* all = std::getenv("LC_ALL");
    if (!all || !std::strstr(all, "UTF-8")) {
        setenv("LC_ALL", "C.UTF-8", 1);
    }
}

class JvmEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        UseUtf8Locale();
        // A umask that lets others read new files: what the host creates must still be the
        // owner's alone, and the data folder is one it creates itself.
        ::umask(022);
        char pattern[] = "/tmp/kavro-host-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        g_testDir = pattern;
        g_dataDir = g_testDir + "/data";

        std::vector<std::string> options = {
            std::string("-Djava.class.path=") + KAVRO_TEST_CLASSPATH,
            std::string("-Dkavro.native.lib=") + KAVRO_TEST_NATIVE_LIB,
            "-Dkavro.data.dir=" + g_dataDir,
            "-Dkavro.phone.number=01055554444",
            "-Dkavro.device.name=시험기기 😀",
            "-Dkavro.os.version=14",
            "-Dkavro.device.company=samsung",
            "-Dkavro.sim.operator=45005",
            "-Xcheck:jni",
            "-Xrs",
            "-Xmx256m",
            "-XX:+UseSerialGC",
            "-XX:TieredStopAtLevel=1",
        };
        std::vector<JavaVMOption> vmOptions(options.size());
        for (size_t i = 0; i < options.size(); ++i) {
            vmOptions[i].optionString = options[i].data();
            vmOptions[i].extraInfo = nullptr;
        }
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(vmOptions.size());
        args.options = vmOptions.data();
        args.ignoreUnrecognized = JNI_FALSE;
        void* env = nullptr;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, &env, &args), JNI_OK);
        g_env = static_cast<JNIEnv*>(env);

        // Class.forName initialises the host class: its static block loads kavro_native.
        jclass classClass = g_env->FindClass("java/lang/Class");
        jclass loaderClass = g_env->FindClass("java/lang/ClassLoader");
        jmethodID forName = g_env->GetStaticMethodID(
            classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
        jmethodID systemLoader = g_env->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                                          "()Ljava/lang/ClassLoader;");
        jobject loader = g_env->CallStaticObjectMethod(loaderClass, systemLoader);
        ASSERT_FALSE(g_env->ExceptionCheck());
        std::string dotted = jni::kHostClassPath;
        for (char& c : dotted) {
            if (c == '/')
                c = '.';
        }
        jstring name = jni::NewJavaString(g_env, dotted);
        auto cls = static_cast<jclass>(
            g_env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader));
        if (g_env->ExceptionCheck()) {
            g_env->ExceptionDescribe();
            g_env->ExceptionClear();
        }
        ASSERT_NE(cls, nullptr) << "host class not loadable";
        g_hostClass = static_cast<jclass>(g_env->NewGlobalRef(cls));
        g_env->DeleteLocalRef(cls);
        g_env->DeleteLocalRef(name);
        g_env->DeleteLocalRef(loader);
        g_env->DeleteLocalRef(loaderClass);
        g_env->DeleteLocalRef(classClass);
        // JNI_OnLoad of the library ran and kept the VM.
        ASSERT_EQ(jni::GetJavaVM(), g_vm);
    }

    void TearDown() override {
        // The VM stays up until the process ends (a JVM cannot be created twice in a process);
        // only its folders go.
        if (!std::getenv("KAVRO_KEEP_TEST_DATA") && !g_testDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(g_testDir, ec);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

jmethodID StaticMethod(jclass cls, const char* method, const char* sig) {
    jmethodID id = g_env->GetStaticMethodID(cls, method, sig);
    if (!id) {
        g_env->ExceptionClear();
        ADD_FAILURE() << "missing static method " << method << sig;
    }
    return id;
}

}  // namespace

JNIEnv* Env() {
    return g_env;
}
jclass HostClass() {
    return g_hostClass;
}
const std::string& DataDir() {
    return g_dataDir;
}

void ExpectNoPendingException(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "a Java exception was left pending";
    }
}

jclass Class(const char* path) {
    jclass cls = jni::FindClass(g_env, path);
    EXPECT_NE(cls, nullptr) << "class " << path;
    return cls;
}

std::string CallStaticString(const char* cls, const char* method, const char* sig,
                             const std::string& arg) {
    jclass c = Class(cls);
    jmethodID id = c ? StaticMethod(c, method, sig) : nullptr;
    if (!id) {
        return {};
    }
    jstring jarg = jni::NewJavaString(g_env, arg);
    auto result = static_cast<jstring>(g_env->CallStaticObjectMethod(c, id, jarg));
    ExpectNoPendingException(g_env);
    std::string text = jni::JavaStringToUtf8(g_env, result);
    g_env->DeleteLocalRef(jarg);
    if (result)
        g_env->DeleteLocalRef(result);
    return text;
}

std::string CallStaticString(const char* cls, const char* method) {
    jclass c = Class(cls);
    jmethodID id = c ? StaticMethod(c, method, "()Ljava/lang/String;") : nullptr;
    if (!id) {
        return {};
    }
    auto result = static_cast<jstring>(g_env->CallStaticObjectMethod(c, id));
    ExpectNoPendingException(g_env);
    std::string text = jni::JavaStringToUtf8(g_env, result);
    if (result)
        g_env->DeleteLocalRef(result);
    return text;
}

int CallStaticInt(const char* cls, const char* method, const std::string& arg) {
    jclass c = Class(cls);
    jmethodID id = c ? StaticMethod(c, method, "(Ljava/lang/String;)I") : nullptr;
    if (!id) {
        return -999;
    }
    jstring jarg = jni::NewJavaString(g_env, arg);
    const jint n = g_env->CallStaticIntMethod(c, id, jarg);
    ExpectNoPendingException(g_env);
    g_env->DeleteLocalRef(jarg);
    return n;
}

std::vector<unsigned char> CallStaticBytes(const char* cls, const char* method) {
    jclass c = Class(cls);
    jmethodID id = c ? StaticMethod(c, method, "()[B") : nullptr;
    if (!id) {
        return {};
    }
    auto bytes = static_cast<jbyteArray>(g_env->CallStaticObjectMethod(c, id));
    ExpectNoPendingException(g_env);
    std::vector<unsigned char> out;
    if (bytes) {
        out.resize(static_cast<size_t>(g_env->GetArrayLength(bytes)));
        g_env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(out.size()),
                                  reinterpret_cast<jbyte*>(out.data()));
        g_env->DeleteLocalRef(bytes);
    }
    return out;
}

std::vector<int> CallStaticInts(const char* cls, const char* method) {
    jclass c = Class(cls);
    jmethodID id = c ? StaticMethod(c, method, "()[I") : nullptr;
    if (!id) {
        return {};
    }
    auto ints = static_cast<jintArray>(g_env->CallStaticObjectMethod(c, id));
    ExpectNoPendingException(g_env);
    std::vector<int> out;
    if (ints) {
        std::vector<jint> raw(static_cast<size_t>(g_env->GetArrayLength(ints)));
        g_env->GetIntArrayRegion(ints, 0, static_cast<jsize>(raw.size()), raw.data());
        out.assign(raw.begin(), raw.end());
        g_env->DeleteLocalRef(ints);
    }
    return out;
}

std::string Control(const std::string& line) {
    return CallStaticString("kr/kavro/desk/Control", "execute",
                            "(Ljava/lang/String;)Ljava/lang/String;", line);
}

std::string ProbeCalls() {
    return CallStaticString(kProbe, "takeCalls");
}

int ProbeLiveThreads(const std::string& prefix) {
    return CallStaticInt(kProbe, "liveThreads", prefix);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace kavro::test

// The VM cannot be destroyed and re-created, and its daemon threads (the desktop host's phone,
// finalizers) keep running to the very end and may still be inside kavro_native. Running the
// library's static destructors under them would destroy state they use, so the test process
// ends without them once the results are written.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}
