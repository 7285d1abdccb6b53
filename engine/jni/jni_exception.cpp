#include "engine/jni/jni_exception.h"

#include "engine/jni/jni_text.h"

namespace kavro::engine::jni {

std::optional<std::string> TakePendingException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) {
        return std::nullopt;
    }
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string description = "unknown exception";
    if (!thrown) {
        return description;
    }
    jclass objectClass = env->FindClass("java/lang/Object");
    jmethodID toString =
        objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (!env->ExceptionCheck() && text) {
            description = JavaStringToUtf8(env, text);
        }
        if (text) {
            env->DeleteLocalRef(text);
        }
    }
    env->ExceptionClear();  // anything toString() itself threw
    if (objectClass) {
        env->DeleteLocalRef(objectClass);
    }
    env->DeleteLocalRef(thrown);
    return description;
}

}  // namespace kavro::engine::jni
