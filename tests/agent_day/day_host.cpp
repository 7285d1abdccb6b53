#include "tests/agent_day/day_host.h"

#include <jni.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_text.h"

namespace jni = kavro::engine::jni;

namespace kavro::agentday {

namespace {

bool g_bStarted = false;  // main thread
std::string g_strDataDir;

// A UTF-8 locale makes the JVM encode file names (the recorder's Korean names) as UTF-8.
void UseUtf8Locale() {
    const char* all = std::getenv("LC_ALL");
    if (all == nullptr || std::strstr(all, "UTF-8") == nullptr) {
        setenv("LC_ALL", "C.UTF-8", 1);
    }
}

bool TakeException(JNIEnv* env, const std::string& what, std::string* error) {
    if (!env->ExceptionCheck()) {
        return false;
    }
    env->ExceptionDescribe();
    env->ExceptionClear();
    *error = what;
    return true;
}

}  // namespace

bool CDayHost::Start(const std::string& folder, std::string* error) {
    if (g_bStarted) {
        return true;
    }
    UseUtf8Locale();
    ::mkdir(folder.c_str(), 0700);
    g_strDataDir = folder + "/host";
    std::vector<std::string> strings = {
        std::string("-Djava.class.path=") + KAVRO_DAY_DESK_JAR,
        std::string("-Dkavro.native.lib=") + KAVRO_DAY_NATIVE_LIB,
        "-Dkavro.data.dir=" + g_strDataDir,
        "-Dkavro.control.port=-1",
        "-Dkavro.phone.number=01099998888",
        "-Dkavro.device.company=samsung",
        "-Dkavro.sim.operator=45005",
        "-Xcheck:jni",
        "-Xrs",
        "-Xmx256m",
        "-XX:+UseSerialGC",
        "-XX:TieredStopAtLevel=1",
    };
    std::vector<JavaVMOption> options(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        options[i].optionString = strings[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* raw = nullptr;
    if (const jint rc = JNI_CreateJavaVM(&vm, &raw, &args); rc != JNI_OK) {
        *error = "the Java VM could not be created (" + std::to_string(rc) + ")";
        return false;
    }
    auto* env = static_cast<JNIEnv*>(raw);
    // Class.forName initialises the host class: its static block loads kavro_native and starts
    // the desktop host.
    std::string dotted = jni::kHostClassPath;
    for (char& c : dotted) {
        c = c == '/' ? '.' : c;
    }
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID forName = env->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    jmethodID systemLoader =
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallStaticObjectMethod(loaderClass, systemLoader);
    if (TakeException(env, "no system class loader", error)) {
        return false;
    }
    jstring name = jni::NewJavaString(env, dotted);
    jobject host = env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader);
    if (TakeException(env, "the host class " + dotted + " could not be loaded", error)) {
        return false;
    }
    env->DeleteLocalRef(host);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
    env->DeleteLocalRef(classClass);
    if (jni::GetJavaVM() != vm) {
        *error = "kavro_native did not keep the Java VM (JNI_OnLoad did not run)";
        return false;
    }
    g_bStarted = true;
    return true;
}

bool CDayHost::Started() {
    return g_bStarted;
}

std::string CDayHost::Control(const std::string& line) {
    JNIEnv* env = jni::GetEnv();
    if (env == nullptr) {
        return "ERR no JNI environment";
    }
    jclass control = jni::FindClass(env, "kr/kavro/desk/Control");
    jmethodID execute =
        control == nullptr
            ? nullptr
            : env->GetStaticMethodID(control, "execute", "(Ljava/lang/String;)Ljava/lang/String;");
    if (execute == nullptr) {
        env->ExceptionClear();
        return "ERR no kr.kavro.desk.Control.execute";
    }
    jstring command = jni::NewJavaString(env, line);
    auto reply = static_cast<jstring>(env->CallStaticObjectMethod(control, execute, command));
    std::string text;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        text = "ERR exception";
    } else {
        text = jni::JavaStringToUtf8(env, reply);
    }
    env->DeleteLocalRef(command);
    if (reply != nullptr) {
        env->DeleteLocalRef(reply);
    }
    return text;
}

const std::string& CDayHost::DataDir() {
    return g_strDataDir;
}

std::string CDayHost::JournalPath() {
    return g_strDataDir + "/journal.txt";
}

}  // namespace kavro::agentday
