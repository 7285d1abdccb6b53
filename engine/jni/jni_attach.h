// Attaching the calling thread to the VM, written once for both forms of jni.h.
//
// The JDK's jni.h declares JavaVM::AttachCurrentThreadAsDaemon(void** penv, void* args); the
// jni.h of Android's NDK declares it with JNIEnv** for the first parameter. The VM's function
// table is the same, only the C++ convenience member differs, so neither a void** nor a JNIEnv**
// argument compiles against both. The out-parameter's type is read off the member function
// itself and the JNIEnv** is converted to it (a no-op on Android).
#pragma once

#include <jni.h>

namespace kavro::engine::jni {
namespace detail {

// Declared only: names the first parameter type of Vm::AttachCurrentThreadAsDaemon.
template <typename Vm, typename Result, typename Out, typename Args>
Out AttachOutParameter(Result (Vm::*)(Out, Args));

}  // namespace detail

// vm->AttachCurrentThreadAsDaemon(env, args) for either declaration; Vm is JavaVM (a template
// so that both forms can be compiled in one test).
template <typename Vm>
jint AttachCurrentThreadAsDaemon(Vm* vm, JNIEnv** env, JavaVMAttachArgs* args) {
    using Out = decltype(detail::AttachOutParameter<Vm>(&Vm::AttachCurrentThreadAsDaemon));
    return vm->AttachCurrentThreadAsDaemon(reinterpret_cast<Out>(env), args);
}

}  // namespace kavro::engine::jni
