/*
 * Converts text between native strings and Java strings or byte arrays. Java strings pass through
 * UTF-16 in both directions rather than JNI's modified UTF-8 calls. Failures come back as nullptr
 * or an empty string, and exceptions raised by failed allocations or copies are cleared here, so
 * callers need not check for them.
 */
#include "engine/jni/jni_text.h"

#include <cstring>
#include <limits>

#include "engine/jni/utf16.h"

namespace kavro::engine::jni {

jstring NewJavaString(JNIEnv* env, std::string_view utf8) {
    if (!env) {
        return nullptr;
    }
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    // JNI lengths are signed 32-bit values; a longer text would be misstated by the cast below.
    if (utf16.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        return nullptr;
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring text = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                  static_cast<jsize>(utf16.size()));
    if (!text) {
        env->ExceptionClear();  // OutOfMemoryError
    }
    return text;
}

std::string JavaStringToUtf8(JNIEnv* env, jstring text) {
    if (!env || !text) {
        return {};
    }
    // Counts UTF-16 units, not characters: one emoji outside the basic plane counts as 2.
    const jsize length = env->GetStringLength(text);
    if (length <= 0) {
        return {};
    }
    std::u16string utf16(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    return Utf16ToUtf8(utf16);
}

std::string TextUpToZero(const char* data, size_t size) {
    if (!data) {
        return {};
    }
    // For the 5 bytes "ab", zero, "cd" the result is "ab"; without a zero byte all size bytes are
    // taken, so the data need not be terminated.
    const void* zero = std::memchr(data, 0, size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : size;
    return std::string(data, length);
}

std::string ByteArrayToText(JNIEnv* env, jbyteArray bytes) {
    if (!env || !bytes) {
        return {};
    }
    const jsize length = env->GetArrayLength(bytes);
    jbyte* elements = env->GetByteArrayElements(bytes, nullptr);
    if (!elements) {
        env->ExceptionClear();
        return {};
    }
    std::string text = TextUpToZero(reinterpret_cast<const char*>(elements),
                                    length > 0 ? static_cast<size_t>(length) : 0);
    // JNI_ABORT releases the elements without copying them back, as they were only read. The text
    // is already a copy of its own.
    env->ReleaseByteArrayElements(bytes, elements, JNI_ABORT);
    return text;
}

jbyteArray NewByteArray(JNIEnv* env, std::string_view text) {
    // An empty text passes this check and gives an array of length 0, not nullptr.
    if (!env || text.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        return nullptr;
    }
    const auto length = static_cast<jsize>(text.size());
    jbyteArray bytes = env->NewByteArray(length);
    if (!bytes) {
        env->ExceptionClear();
        return nullptr;
    }
    env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    return bytes;
}

}  // namespace kavro::engine::jni
