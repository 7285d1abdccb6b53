/*
 * Creates a Java VM inside this process and passes text commands to a static Java method over JNI.
 * Start prepares the locale and the data folder, launches the VM and the host class, and raises
 * g_bStarted once both are up. Control needs that VM, and DataDir and JournalPath build on the
 * folder Start stored, so Start has to come first.
 */
#include "tests/agent_day/day_host.h"

#include <jni.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop/runner/jvm_launch.h"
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
    // Keeps a value such as ko_KR.UTF-8; an unset LC_ALL is replaced even if LANG names a UTF-8
    // locale.
    if (all == nullptr || std::strstr(all, "UTF-8") == nullptr) {
        setenv("LC_ALL", "C.UTF-8", 1);
    }
}

}  // namespace

bool CDayHost::Start(const std::string& folder, std::string* error) {
    if (g_bStarted) {
        return true;
    }
    // Has to precede the VM, which reads the locale while it starts.
    UseUtf8Locale();
    ::mkdir(folder.c_str(), 0700);
    g_strDataDir = folder + "/host";
    const std::vector<std::string> options = {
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
    // The VM, then the host class: its static block loads kavro_native and starts the host.
    if (!kavro::desk::StartJavaHost(options, jni::kHostClassPath, error)) {
        return false;
    }
    if (jni::GetJavaVM() == nullptr) {
        *error = "kavro_native did not keep the Java VM (JNI_OnLoad did not run)";
        return false;
    }
    // Set last, so Started stays false if either step above failed.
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
    // A failed lookup can leave a Java exception pending, and most JNI calls are not allowed until
    // it is cleared.
    if (execute == nullptr) {
        env->ExceptionClear();
        return "ERR no kr.kavro.desk.Control.execute";
    }
    jstring command = jni::NewJavaString(env, line);
    auto reply = static_cast<jstring>(env->CallStaticObjectMethod(control, execute, command));
    std::string text;
    // After an exception the returned reference has no meaning, so the caller gets an ERR line
    // instead.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        text = "ERR exception";
    } else {
        text = jni::JavaStringToUtf8(env, reply);
    }
    // A native thread that stays attached has no Java frame whose return frees these, so a long
    // run of commands would pile them up.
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
