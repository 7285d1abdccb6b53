/*
 * Holds the device configuration globals and maps the host's key texts to them. SetHostConfigValue
 * finds the global through FindHostConfig, which scans one constant table, and then stores the
 * text in it. The table has no lock because it does not change once built; guarding the texts is
 * left to CSharedText.
 */
#include "foundation/host_config.h"

#include <array>
#include <utility>

CSharedText g_strDeviceVersion;
CSharedText g_strDeviceIP;
CSharedText g_strFTPDir;
CSharedText g_strPhoneNumber;
CSharedText g_strAutoRecordDir;
CSharedText g_strAutoRecordTxtDir;
CSharedText g_strErrTxtDir;
CSharedText g_strDefaultDir;
CSharedText g_strDeviceName;
CSharedText g_strOSVersion;
CSharedText g_strM4aDir;
CSharedText g_strLogDir;
CSharedText g_strAppVersionCode;
CSharedText g_strApkDir;
CSharedText g_strRootDir;
CSharedText g_strSimOperator;
CSharedText g_strDeviceCompany;

namespace {

// Built on the first call, which C++ makes thread-safe for a local static. The size is written
// out, so change it together with the entries: with fewer than 17 the rest would be null names,
// which the comparison in FindHostConfig must not meet.
const std::array<std::pair<const char*, CSharedText*>, 17>& Table() {
    static const std::array<std::pair<const char*, CSharedText*>, 17> table{{
        {"APP_VERSION_NAME", &g_strDeviceVersion},
        {"DEVICE_IP", &g_strDeviceIP},
        {"FTP_DIR", &g_strFTPDir},
        {"PHONE_NUMBER", &g_strPhoneNumber},
        {"AUTO_RECORD_DIR", &g_strAutoRecordDir},
        {"AUTO_RECORD_TXT_DIR", &g_strAutoRecordTxtDir},
        {"ERR_TXT_DIR", &g_strErrTxtDir},
        {"DEFAULT_DIR", &g_strDefaultDir},
        {"DEVICE_NAME", &g_strDeviceName},
        {"OS_VERSION", &g_strOSVersion},
        {"M4A_TXT_DIR", &g_strM4aDir},
        {"LOG_TXT_DIR", &g_strLogDir},
        {"APP_VERSION_CODE", &g_strAppVersionCode},
        {"APK_DIR", &g_strApkDir},
        {"ROOT_DIR", &g_strRootDir},
        {"SIM_OPERATOR", &g_strSimOperator},
        {"DEVICE_COMPANY", &g_strDeviceCompany},
    }};
    return table;
}

}  // namespace

CSharedText* FindHostConfig(const std::string& key) {
    for (const auto& [name, global] : Table()) {
        // Compares the characters, not the pointers, since key is a std::string.
        if (key == name) {
            return global;
        }
    }
    return nullptr;
}

bool SetHostConfigValue(const std::string& key, const std::string& value) {
    CSharedText* global = FindHostConfig(key);
    if (!global) {
        return false;
    }
    global->Set(value);
    return true;
}
