// Java exceptions left pending by a call into Java.
//
// A pending exception on a native thread poisons every later JNI call of that thread and, if
// the thread returns to Java with it, may end the process. Callers take it right after each
// call, log its description and carry on.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

namespace kavro::engine::jni {

// When an exception is pending on env: clears it and returns its description (the throwable's
// toString(), or its class name when that fails). Otherwise nullopt.
std::optional<std::string> TakePendingException(JNIEnv* env);

}  // namespace kavro::engine::jni
