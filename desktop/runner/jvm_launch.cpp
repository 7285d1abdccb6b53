/*
 * Creates the Java VM in the current process and loads the host class by name. The options are
 * turned into JNI's C structures, and the new VM hands back the JNIEnv of the calling thread.
 * Through it the system class loader is fetched and passed to Class.forName, which runs the host's
 * static initialiser.
 */
#include "desktop/runner/jvm_launch.h"

#include <jni.h>

namespace kavro::desk {

namespace {

// A Java string of plain ASCII text (a class name); JNI's modified UTF-8 equals ASCII there.
jstring AsciiString(JNIEnv* env, const std::string& text) {
    return env->NewStringUTF(text.c_str());
}

// True when an exception was pending: it is printed, cleared and reported as what. Most JNI calls
// are not allowed while one is pending, so this comes before the next of them.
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

bool StartJavaHost(const std::vector<std::string>& jvmOptions, const std::string& hostClassPath,
                   std::string* error) {
    // optionString is a non-const char*, so the options point into this local copy, which must
    // stay unchanged until the VM is created.
    std::vector<std::string> strings = jvmOptions;
    std::vector<JavaVMOption> options(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        options[i].optionString = strings[i].data();
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the VM does not know makes the creation fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* raw = nullptr;
    if (const jint rc = JNI_CreateJavaVM(&vm, &raw, &args); rc != JNI_OK) {
        *error = "the Java VM could not be created (" + std::to_string(rc) + ")";
        return false;
    }
    auto* env = static_cast<JNIEnv*>(raw);

    // Class.forName with the system class loader initialises the host class, as the phone's
    // application start does with its activity.
    std::string dotted = hostClassPath;
    // Class.forName takes dots where JNI class names use slashes: a/b/C becomes a.b.C.
    for (char& c : dotted) {
        if (c == '/') {
            c = '.';
        }
    }
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (classClass == nullptr || loaderClass == nullptr) {
        TakeException(env, "", error);
        *error = "the Java VM has no class loader";
        return false;
    }
    jmethodID forName = env->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    jmethodID systemLoader =
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    if (forName == nullptr || systemLoader == nullptr) {
        TakeException(env, "", error);
        *error = "the Java VM has no Class.forName";
        return false;
    }
    jobject loader = env->CallStaticObjectMethod(loaderClass, systemLoader);
    if (TakeException(env, "no system class loader", error)) {
        return false;
    }
    jstring name = AsciiString(env, dotted);
    jobject host = env->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader);
    const bool failed =
        TakeException(env, "the host class " + dotted + " could not be loaded", error);
    if (host != nullptr) {
        env->DeleteLocalRef(host);
    }
    // The thread stays attached and does not return to Java here, so these local references would
    // not be freed by themselves.
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
    env->DeleteLocalRef(classClass);
    return !failed;
}

}  // namespace kavro::desk
