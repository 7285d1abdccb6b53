/*
 * Copies the stored preferences into the shared variables one by one, so a thread reading during
 * the load can see some options already loaded and others still at their start values; a single
 * value is never seen half written.
 */
#include "foundation/settings_keys.h"

#include "engine/settings_store.h"
#include "foundation/session_globals.h"

void LoadStoredOptions(const kavro::engine::SettingsStore& store) {
    g_strDBServerIP.Set(store.GetStringForKey(S_DB_SERVER_IP, ""));
    g_bAlarm = store.GetBoolForKey(S_ALARM, kDefaultAlarm);
    g_bUseData = store.GetBoolForKey(S_USE_DATA, kDefaultUseData);
    g_bInbound = store.GetBoolForKey(S_INBOUND, kDefaultInbound);
    g_bAlarmDisk = store.GetBoolForKey(S_ALARM_DISK, kDefaultAlarmDisk);
    g_nFreeDiskSpace = store.GetIntegerForKey(S_FREESPACE, kDefaultFreeSpace);
    g_bIsTwoNumber = store.GetBoolForKey(S_TWO_NUMBER, kDefaultTwoNumber);
    g_bIsAutoCall = store.GetBoolForKey(S_AUTO_CALL, kDefaultAutoCall);
}
