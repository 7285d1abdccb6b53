#include "engine/jni/jni_env.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "engine/debug_log.h"
#include "engine/jni/jni_attach.h"

namespace kavro::engine::jni {
namespace {

std::atomic<JavaVM*> g_vm{nullptr};        // set once by the loader thread, read by all
std::atomic<unsigned> g_attachCounter{0};  // names of attached threads

pthread_key_t g_detachKey;  // value: the VM the thread was attached to
pthread_once_t g_detachKeyOnce = PTHREAD_ONCE_INIT;

// Runs at the end of a thread that GetEnv attached (pthread key destructor).
void DetachAtThreadExit(void* value) {
    auto* vm = static_cast<JavaVM*>(value);
    if (vm) {
        vm->DetachCurrentThread();
    }
}

void MakeDetachKey() {
    pthread_key_create(&g_detachKey, DetachAtThreadExit);
}

}  // namespace

void SetJavaVM(JavaVM* vm) {
    g_vm.store(vm);
}

JavaVM* GetJavaVM() {
    return g_vm.load();
}

JNIEnv* GetEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) {
        return nullptr;
    }
    void* env = nullptr;
    const jint rc = vm->GetEnv(&env, kJniVersion);
    if (rc == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    if (rc != JNI_EDETACHED) {
        DebugLog("jni GetEnv failed (%d)", static_cast<int>(rc));
        return nullptr;
    }
    pthread_once(&g_detachKeyOnce, MakeDetachKey);
    char name[32];
    std::snprintf(name, sizeof name, "kavro-native-%u", g_attachCounter.fetch_add(1) + 1);
    JavaVMAttachArgs args{kJniVersion, name, nullptr};
    JNIEnv* attached = nullptr;
    if (AttachCurrentThreadAsDaemon(vm, &attached, &args) != JNI_OK) {
        DebugLog("jni AttachCurrentThread failed");
        return nullptr;
    }
    if (pthread_setspecific(g_detachKey, vm) != 0) {
        // Without the key the thread would stay attached after it ends; refuse instead.
        vm->DetachCurrentThread();
        DebugLog("jni cannot register thread detach");
        return nullptr;
    }
    return attached;
}

bool AttachedByConsole() {
    pthread_once(&g_detachKeyOnce, MakeDetachKey);
    return pthread_getspecific(g_detachKey) != nullptr;
}

}  // namespace kavro::engine::jni
