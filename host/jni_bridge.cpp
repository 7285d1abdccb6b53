/*
 * Forwards each typed function to one static method of the host class through HostCall. The C++
 * argument types and their order choose the HostCall overload, and so the JNI signature the host
 * must declare. The calls are synchronous, so the c_str() pointers stay valid throughout; a text
 * ends at its first zero byte. Void functions give the caller no sign of failure.
 */
#include "host/jni_bridge.h"

#include "engine/jni/jni_class.h"
#include "host/host_call.h"

namespace {
constexpr const char* kHost = kavro::engine::jni::kHostClassPath;
}

void JniBridge::SendCall(const std::string& recordInfo, const std::string& dialNumber) {
    HostCall::jniCommonVoidCall("SendCall", kHost, recordInfo.c_str(), dialNumber.c_str());
}

void JniBridge::SendInboundFile(const std::string& recordInfo) {
    HostCall::jniCommonVoidCall("SendInboundFile", kHost, recordInfo.c_str());
}

void JniBridge::DropCall(const std::string& number) {
    HostCall::jniCommonVoidCall("DropCall", kHost, number.c_str());
}

// kind must stay first: the overload for an int followed by two texts matches SendSMS(int, String,
// String).
void JniBridge::SendSMS(int kind, const std::string& number, const std::string& text) {
    HostCall::jniCommonVoidCall("SendSMS", kHost, kind, number.c_str(), text.c_str());
}

// False also comes back when the host method throws, so it does not prove that a call is in
// progress.
bool JniBridge::IsIdle() {
    return HostCall::jniCommonBoolCall("IsIdle", kHost);
}

bool JniBridge::IsWifi() {
    return HostCall::jniCommonBoolCall("CheckWifiNetwork", kHost);
}

void JniBridge::CheckNetwork() {
    HostCall::jniCommonVoidCall("CheckNetwork", kHost);
}

void JniBridge::CheckPermission() {
    HostCall::jniCommonVoidCall("CheckNativePermission", kHost);
}

void JniBridge::ShowToastMsg(const std::string& text, int length) {
    HostCall::jniCommonVoidCall("showToastMsg", kHost, text.c_str(), length);
}

int JniBridge::CheckDiskSpace(int minFreePercent) {
    return HostCall::jniCommonIntCall("checkDiskSpace", kHost, minFreePercent);
}

void JniBridge::RecordNotification(const std::string& text) {
    HostCall::jniCommonVoidCall("recordNotification", kHost, text.c_str());
}

// enable must stay a bool; an int would look for registerPhoneState(int).
void JniBridge::RegisterPhoneState(bool enable) {
    HostCall::jniCommonVoidCall("registerPhoneState", kHost, enable);
}

// 0 is also the result when the host method throws.
int JniBridge::GetCallLog(const std::string& number, const std::string& startYmdHms, int seconds) {
    return HostCall::jniCommonIntCall("loadContactHist", kHost, number.c_str(), startYmdHms.c_str(),
                                      seconds);
}

void JniBridge::RequestUpdate(const std::string& path) {
    HostCall::jniCommonVoidCall("requestUpdate", kHost, path.c_str());
}

void JniBridge::FindTelNum(const std::string& number) {
    HostCall::jniCommonVoidCall("GetAddress", kHost, number.c_str());
}

void JniBridge::SetRecordInfo(const std::string& text) {
    HostCall::jniCommonVoidCall("SetRecordInfo", kHost, text.c_str());
}
