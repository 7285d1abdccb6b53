// Java classes the console calls, kept as global references.
//
// On Android a thread that native code attached sees only the system class loader, so it
// cannot find application classes by name. The host activity class is therefore looked up
// once on a Java thread (when the host loads the library) and kept; every later call from any
// thread uses that reference.
#pragma once

#include <jni.h>

namespace kavro::engine::jni {

// Class path of the host activity ("/" separators), fixed by the build.
inline constexpr char kHostClassPath[] = KAVRO_HOST_CLASS;

// Keeps the VM and registers the host activity class; call from JNI_OnLoad (a Java thread).
// Returns the JNI version the library needs. A missing host class is logged to the debug
// channel; host calls then give their failure results.
jint OnLoad(JavaVM* vm);

// Looks up classPath with env and keeps a global reference to it. Returns the reference, or
// nullptr (with the lookup's exception cleared) when the class cannot be found.
jclass RegisterClass(JNIEnv* env, const char* classPath);

// The kept reference of classPath; a class not registered yet is looked up now and kept when
// found. nullptr, with no exception left pending, when it cannot be found.
jclass FindClass(JNIEnv* env, const char* classPath);

// Drops every kept reference (tests that switch host classes).
void ForgetClasses(JNIEnv* env);

}  // namespace kavro::engine::jni
