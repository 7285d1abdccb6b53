// One typed function per host activity method; each is a single HostCall on the host class.
//
// What the console relies on from each host method is noted beside it. A host lacking a method
// gives the failure result of its call shape (false, 0 or -1 as noted).
#pragma once

#include <string>

class JniBridge {
  public:
    // SendCall(String, String): places a call to dialNumber; at its end the host calls
    // DisconnectCall with recordInfo unchanged.
    static void SendCall(const std::string& recordInfo, const std::string& dialNumber);
    // SendInboundFile(String): the text the host returns in DisconnectCall for an inbound call.
    static void SendInboundFile(const std::string& recordInfo);
    // DropCall(String): hangs up; the end is then reported through DisconnectCall.
    static void DropCall(const std::string& number);
    // SendSMS(int, String, String): starts an SMS to number.
    static void SendSMS(int kind, const std::string& number, const std::string& text);
    // IsIdle()Z: no call in progress on the phone (false when the host lacks it).
    static bool IsIdle();
    // CheckWifiNetwork()Z: the phone is on Wi-Fi (false when the host lacks it).
    static bool IsWifi();
    // CheckNetwork()V.
    static void CheckNetwork();
    // CheckNativePermission()V: the host answers later through InitNativeApp.
    static void CheckPermission();
    // showToastMsg(String, int): a short toast.
    static void ShowToastMsg(const std::string& text, int length);
    // checkDiskSpace(int)I: >= 0 is a free-space percentage to warn about; < 0 nothing to
    // report (-1 when the host lacks it).
    static int CheckDiskSpace(int minFreePercent);
    // recordNotification(String): the recording of a connected call was not found.
    static void RecordNotification(const std::string& text);
    // registerPhoneState(Z): report telephony events while true.
    static void RegisterPhoneState(bool enable);
    // loadContactHist(String, String, int)I: talk seconds of the call from the phone's call log
    // (negative: the look-up failed; 0 when the host lacks it).
    static int GetCallLog(const std::string& number, const std::string& startYmdHms, int seconds);
    // requestUpdate(String): install the package at path.
    static void RequestUpdate(const std::string& path);
    // GetAddress(String): the host answers through CallbackFindAddress.
    static void FindTelNum(const std::string& number);
    // SetRecordInfo(String).
    static void SetRecordInfo(const std::string& text);
};
