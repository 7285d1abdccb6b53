/*
 * Caches Java classes by path as global references, which stay valid across threads and calls.
 * OnLoad stores the VM first, because GetEnv depends on it, then registers the host class.
 * FindClass answers from the map and falls back to RegisterClass, which looks the class up and
 * lets Keep settle races between threads.
 */
#include "engine/jni/jni_class.h"

#include <map>
#include <mutex>
#include <string>

#include "engine/debug_log.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/local_ref.h"

namespace kavro::engine::jni {
namespace {

std::mutex g_classMutex;
std::map<std::string, jclass> g_classes;  // class path -> global reference; g_classMutex

jclass Lookup(JNIEnv* env, const char* classPath) {
    const CLocalRef<jclass> local(env, env->FindClass(classPath));
    if (!local) {
        env->ExceptionClear();  // NoClassDefFoundError
        return nullptr;
    }
    return static_cast<jclass>(env->NewGlobalRef(local.Get()));
}

// Keeps global under classPath unless another thread kept one first; returns the kept one.
jclass Keep(JNIEnv* env, const char* classPath, jclass global) {
    std::lock_guard<std::mutex> lock(g_classMutex);
    // When two threads look up the same class at once, the second emplace fails; its extra
    // reference is deleted and both get the first one.
    auto [it, inserted] = g_classes.emplace(classPath, global);
    if (!inserted) {
        env->DeleteGlobalRef(global);
    }
    return it->second;
}

}  // namespace

jint OnLoad(JavaVM* vm) {
    SetJavaVM(vm);
    JNIEnv* env = GetEnv();
    if (!env) {
        DebugLog("JNI_OnLoad: no JNI environment");
        // The version is returned even on failure, so the library still loads.
        return kJniVersion;
    }
    if (!RegisterClass(env, kHostClassPath)) {
        DebugLog("JNI_OnLoad: host class %s not found", kHostClassPath);
    }
    return kJniVersion;
}

jclass RegisterClass(JNIEnv* env, const char* classPath) {
    if (!env || !classPath) {
        return nullptr;
    }
    jclass global = Lookup(env, classPath);
    return global ? Keep(env, classPath, global) : nullptr;
}

jclass FindClass(JNIEnv* env, const char* classPath) {
    if (!env || !classPath) {
        return nullptr;
    }
    {
        // The lock ends with this block: RegisterClass reaches Keep, which takes the same
        // non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> lock(g_classMutex);
        auto it = g_classes.find(classPath);
        if (it != g_classes.end()) {
            return it->second;
        }
    }
    return RegisterClass(env, classPath);
}

void ForgetClasses(JNIEnv* env) {
    std::map<std::string, jclass> old;
    {
        std::lock_guard<std::mutex> lock(g_classMutex);
        // Emptying the map under the lock lets the references be deleted outside it. Any jclass
        // handed out earlier becomes invalid then.
        old.swap(g_classes);
    }
    if (env) {
        for (auto& entry : old) {
            env->DeleteGlobalRef(entry.second);
        }
    }
}

}  // namespace kavro::engine::jni
