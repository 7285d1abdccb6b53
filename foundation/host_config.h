// Device configuration delivered by the host activity (one text per configuration key).
//
// Each global is empty until the host sends its key; a later delivery replaces it. They are
// written on host threads and read everywhere, so each one is a CSharedText.
#pragma once

#include <string>

#include "foundation/shared_text.h"

extern CSharedText g_strDeviceVersion;     // "APP_VERSION_NAME"
extern CSharedText g_strDeviceIP;          // "DEVICE_IP"
extern CSharedText g_strFTPDir;            // "FTP_DIR"
extern CSharedText g_strPhoneNumber;       // "PHONE_NUMBER"
extern CSharedText g_strAutoRecordDir;     // "AUTO_RECORD_DIR"
extern CSharedText g_strAutoRecordTxtDir;  // "AUTO_RECORD_TXT_DIR"
extern CSharedText g_strErrTxtDir;         // "ERR_TXT_DIR"
extern CSharedText g_strDefaultDir;        // "DEFAULT_DIR"
extern CSharedText g_strDeviceName;        // "DEVICE_NAME"
extern CSharedText g_strOSVersion;         // "OS_VERSION"
extern CSharedText g_strM4aDir;            // "M4A_TXT_DIR"
extern CSharedText g_strLogDir;            // "LOG_TXT_DIR"
extern CSharedText g_strAppVersionCode;    // "APP_VERSION_CODE"
extern CSharedText g_strApkDir;            // "APK_DIR"
extern CSharedText g_strRootDir;           // "ROOT_DIR"
extern CSharedText g_strSimOperator;       // "SIM_OPERATOR"
extern CSharedText g_strDeviceCompany;     // "DEVICE_COMPANY"

// Assigns value to the global of key, comparing with the seventeen keys in table order
// (exact, case-sensitive). Returns false, changing nothing, for an unknown key.
bool SetHostConfigValue(const std::string& key, const std::string& value);

// The global of key, or nullptr for an unknown key.
CSharedText* FindHostConfig(const std::string& key);
