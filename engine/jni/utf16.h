// Conversion between the console's UTF-8 texts and Java's UTF-16 strings.
//
// JNI's own string functions speak "modified UTF-8", in which characters outside the Basic
// Multilingual Plane (emoji, for instance) are two three-byte surrogates and a zero is two
// bytes. Handing them standard four-byte UTF-8 is undefined and can abort the VM, and reading
// them back mangles such characters. The console therefore converts itself.
#pragma once

#include <string>
#include <string_view>

namespace kavro::engine::jni {

// Standard UTF-8 to UTF-16. Every byte that does not start a well-formed sequence (stray
// continuation bytes, overlong forms, encoded surrogates, values above U+10FFFF, truncated
// sequences) becomes one U+FFFD, so the result is always well-formed and no input byte is read
// twice or past the end.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to standard UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace kavro::engine::jni
