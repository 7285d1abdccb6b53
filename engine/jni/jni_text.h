// Texts across the JNI boundary.
//
// Java strings are made from and read as UTF-16 (see utf16.h), so Korean, emoji and any other
// character arrive unchanged in both directions. Byte arrays from the host carry UTF-8 text
// that may be followed by a zero byte and padding.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kavro::engine::jni {

// A new local Java string holding utf8; nullptr (with no exception left pending) when env is
// nullptr or the VM is out of memory. The caller deletes the local reference.
jstring NewJavaString(JNIEnv* env, std::string_view utf8);

// The UTF-8 text of a Java string; a null string is an empty text.
std::string JavaStringToUtf8(JNIEnv* env, jstring text);

// The first size bytes of data, cut at the first zero byte.
std::string TextUpToZero(const char* data, size_t size);

// The text of a host byte array: at most its length in bytes, cut at the first zero byte. The
// array is released without copying back (JNI_ABORT). A null array is an empty text.
std::string ByteArrayToText(JNIEnv* env, jbyteArray bytes);

// A new local byte array holding the bytes of text; nullptr when out of memory.
jbyteArray NewByteArray(JNIEnv* env, std::string_view text);

}  // namespace kavro::engine::jni
