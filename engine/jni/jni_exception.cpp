/*
 * Takes a pending Java exception off the thread and describes it by calling the throwable's own
 * toString().
 */
#include "engine/jni/jni_exception.h"

#include "engine/jni/jni_text.h"
#include "engine/jni/local_ref.h"

namespace kavro::engine::jni {

std::optional<std::string> TakePendingException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) {
        return std::nullopt;
    }
    const CLocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    // Must come before the lookups below, since most JNI calls are not allowed while an exception
    // is pending. The local reference keeps the throwable usable.
    env->ExceptionClear();
    std::string description = "unknown exception";
    if (!thrown) {
        return description;
    }
    const CLocalRef<jclass> objectClass(env, env->FindClass("java/lang/Object"));
    jmethodID toString =
        objectClass ? env->GetMethodID(objectClass.Get(), "toString", "()Ljava/lang/String;")
                    : nullptr;
    if (toString) {
        const CLocalRef<jstring> text(
            env, static_cast<jstring>(env->CallObjectMethod(thrown.Get(), toString)));
        if (!env->ExceptionCheck() && text) {
            description = JavaStringToUtf8(env, text.Get());
        }
    }
    // Also clears a failed class or method lookup, so the caller gets the environment back without
    // a pending exception.
    env->ExceptionClear();  // anything toString() itself threw
    return description;
}

}  // namespace kavro::engine::jni
