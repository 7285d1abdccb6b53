// The native methods of the host activity class and the library's JNI_OnLoad.
//
// They run on the host's threads. Each converts its arguments, does its small part (store a
// configuration value, log, hand over an answer, post to the UI thread) or forwards to the
// handler the owning workflow installed (entry_handlers.h). Nothing here touches widgets, and
// no C++ exception may travel back into the VM.
#include <jni.h>

#include <exception>
#include <string>

#include "engine/debug_log.h"
#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_text.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "host/contact_lookup.h"
#include "host/entry_handlers.h"
#include "host/entry_names.h"

namespace jni = kavro::engine::jni;
using kavro::engine::DebugLog;

namespace {

// The VM is normally kept by JNI_OnLoad; a host that registered the natives by other means
// still gets working host calls from the first entry point on.
void RememberVm(JNIEnv* env) {
    if (!jni::GetJavaVM() && env) {
        JavaVM* vm = nullptr;
        if (env->GetJavaVM(&vm) == JNI_OK) {
            jni::SetJavaVM(vm);
        }
    }
}

template <typename Body>
void Guarded(const char* entry, Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        DebugLog("%s failed (%s)", entry, e.what());
    } catch (...) {
        DebugLog("%s failed", entry);
    }
}

void NoHandler(const char* entry) {
    DebugLog("%s: no handler installed", entry);
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    return jni::OnLoad(vm);
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(SendData)(JNIEnv* env, jclass /*cls*/, jbyteArray key,
                                                 jbyteArray value) {
    Guarded(kavro::host::kSendDataExportName, [&] {
        RememberVm(env);
        const std::string keyText = jni::ByteArrayToText(env, key);
        const std::string valueText = jni::ByteArrayToText(env, value);
        if (SetHostConfigValue(keyText, valueText)) {  // an unknown key changes nothing
            kavro::host::RunConfigDelivered(keyText);
        }
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(InitNativeApp)(JNIEnv* env, jclass /*cls*/, jint type,
                                                      jbyteArray text) {
    Guarded(kavro::host::kInitNativeAppExportName, [&] {
        RememberVm(env);
        const std::string message = jni::ByteArrayToText(env, text);
        const int kind = static_cast<int>(type);
        kavro::engine::PerformInUiThread([kind, message] {
            if (!kavro::host::RunReturnNative(kind, message)) {
                NoHandler("ReturnNative");
            }
        });
        AddLog("InitNativeApp (%d), (%s)", kind, message.c_str());
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(AddToNativeLog)(JNIEnv* env, jclass /*cls*/,
                                                       jbyteArray text) {
    Guarded(kavro::host::kAddToNativeLogExportName, [&] {
        RememberVm(env);
        AddLogText(jni::ByteArrayToText(env, text));  // verbatim, never a format
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(CallbackFindAddress)(JNIEnv* env, jclass /*cls*/,
                                                            jbyteArray name) {
    Guarded(kavro::host::kCallbackFindAddressExportName, [&] {
        RememberVm(env);
        kavro::host::DeliverContactName(jni::ByteArrayToText(env, name));
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(SendIncomingNumber)(JNIEnv* env, jclass /*cls*/,
                                                           jstring number) {
    Guarded(kavro::host::kSendIncomingNumberExportName, [&] {
        RememberVm(env);
        if (!kavro::host::RunIncomingNumber(jni::JavaStringToUtf8(env, number))) {
            NoHandler(kavro::host::kSendIncomingNumberExportName);
        }
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(SendInboundOffhook)(JNIEnv* env, jclass /*cls*/) {
    Guarded(kavro::host::kSendInboundOffhookExportName, [&] {
        RememberVm(env);
        if (!kavro::host::RunInboundOffhook()) {
            NoHandler(kavro::host::kSendInboundOffhookExportName);
        }
    });
}

JNIEXPORT void JNICALL KAVRO_JNI_ENTRY(DisconnectCall)(JNIEnv* env, jclass /*cls*/,
                                                       jstring recordInfo) {
    Guarded(kavro::host::kDisconnectCallExportName, [&] {
        RememberVm(env);
        if (!kavro::host::RunDisconnectCall(jni::JavaStringToUtf8(env, recordInfo))) {
            NoHandler(kavro::host::kDisconnectCallExportName);
        }
    });
}

}  // extern "C"
