// Keys of the stored agent preferences, their defaults, and loading them at start-up.
#pragma once

#include <cstdint>

namespace kavro::engine {
class SettingsStore;
}

inline constexpr const char* S_DB_SERVER_IP = "S_DB_SERVER_IP";
inline constexpr const char* S_USER_ID = "S_USER_ID";
inline constexpr const char* S_SVC_ID = "S_SVC_ID";
inline constexpr const char* S_AGENT_ID = "S_AGENT_ID";
inline constexpr const char* S_ALARM = "S_ALARM";
inline constexpr const char* S_USE_DATA = "S_USE_DATA";
inline constexpr const char* S_INBOUND = "S_INBOUND";
inline constexpr const char* S_ALARM_DISK = "S_ALARM_DISK";
inline constexpr const char* S_FREESPACE = "S_FREESPACE";
inline constexpr const char* S_TWO_NUMBER = "S_TWO_NUMBER";
inline constexpr const char* S_AUTO_CALL = "S_AUTO_CALL";
inline constexpr const char* S_TWO_WAIT_TIME = "S_TWO_WAIT_TIME";
inline constexpr const char* S_TWO_IGNORE_COUNT = "S_TWO_IGNORE_COUNT";

inline constexpr bool kDefaultAlarm = true;
inline constexpr bool kDefaultUseData = false;
inline constexpr bool kDefaultInbound = false;
inline constexpr bool kDefaultAlarmDisk = true;
inline constexpr int32_t kDefaultFreeSpace = 15;
inline constexpr bool kDefaultTwoNumber = false;
inline constexpr bool kDefaultAutoCall = false;
inline constexpr int32_t kDefaultTwoWaitTime = 54;
inline constexpr int32_t kDefaultTwoIgnoreCount = 3;

// The free-space threshold stays within these bounds (options slider).
inline constexpr int32_t kMinFreeSpace = 15;
inline constexpr int32_t kMaxFreeSpace = 50;

// Reads the options into their process-wide variables (g_bAlarm, g_bUseData, g_bInbound,
// g_bAlarmDisk, g_nFreeDiskSpace, g_bIsTwoNumber, g_bIsAutoCall) and the stored server address
// into g_strDBServerIP, each with its default.
void LoadStoredOptions(const kavro::engine::SettingsStore& store);
