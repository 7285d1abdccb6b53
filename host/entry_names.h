// Exported JNI names of the host entry points.
//
// The host activity's class path is a build constant (KAVRO_HOST_CLASS); the JNI short names
// of its native methods are "Java_" + mangled class path + "_" + method, with the prefix
// computed by the build (KAVRO_HOST_JNI_PREFIX). The call-end log lines name the exported
// entry point, hence the string forms.
#pragma once

#define KAVRO_JNI_PASTE2(prefix, method) prefix##_##method
#define KAVRO_JNI_PASTE(prefix, method) KAVRO_JNI_PASTE2(prefix, method)
// The exported function name of the host class's native method.
#define KAVRO_JNI_ENTRY(method) KAVRO_JNI_PASTE(KAVRO_HOST_JNI_PREFIX, method)
#define KAVRO_JNI_STR2(x) #x
#define KAVRO_JNI_STR(x) KAVRO_JNI_STR2(x)

namespace kavro::host {

inline constexpr char kSendDataExportName[] = KAVRO_JNI_STR(KAVRO_JNI_ENTRY(SendData));
inline constexpr char kInitNativeAppExportName[] = KAVRO_JNI_STR(KAVRO_JNI_ENTRY(InitNativeApp));
inline constexpr char kAddToNativeLogExportName[] = KAVRO_JNI_STR(KAVRO_JNI_ENTRY(AddToNativeLog));
inline constexpr char kCallbackFindAddressExportName[] =
    KAVRO_JNI_STR(KAVRO_JNI_ENTRY(CallbackFindAddress));
inline constexpr char kSendIncomingNumberExportName[] =
    KAVRO_JNI_STR(KAVRO_JNI_ENTRY(SendIncomingNumber));
inline constexpr char kSendInboundOffhookExportName[] =
    KAVRO_JNI_STR(KAVRO_JNI_ENTRY(SendInboundOffhook));
inline constexpr char kDisconnectCallExportName[] = KAVRO_JNI_STR(KAVRO_JNI_ENTRY(DisconnectCall));

}  // namespace kavro::host
