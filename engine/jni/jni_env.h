// The Java VM of the process and the JNI environment of each thread.
//
// The VM is kept when the host loads the native library (JNI_OnLoad) or when it creates the
// application. Console threads that were not started by Java are attached on their first host
// call and detached automatically when they end, so no native worker stays registered with the
// VM after it finishes and none has to remember to detach.
#pragma once

#include <jni.h>

namespace kavro::engine::jni {

// JNI version the console asks for.
inline constexpr jint kJniVersion = JNI_VERSION_1_6;

// Keeps vm for the whole process (nullptr forgets it; used by tests that run without a VM).
void SetJavaVM(JavaVM* vm);
JavaVM* GetJavaVM();

// The JNI environment of the calling thread, or nullptr when there is no VM or the thread
// cannot be attached. A thread unknown to the VM is attached as a daemon thread named
// "kavro-native-<n>" and detached when it exits; threads that Java started (or that attached
// themselves) are used as they are and never detached here.
JNIEnv* GetEnv();

// True when the calling thread was attached by GetEnv and will be detached at its end.
bool AttachedByConsole();

}  // namespace kavro::engine::jni
