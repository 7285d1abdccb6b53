/*
 * Checks what LoadStoredOptions writes into the global options from an in-memory settings store.
 * The first test sets each global to something other than the value it expects, so a pass proves
 * that the load wrote it; the second stores three values and expects them back. The globals
 * outlive a test, so each test has to run its own load before checking them.
 */
#include "foundation/settings_keys.h"

#include <gtest/gtest.h>

#include "engine/settings_store.h"
#include "foundation/session_globals.h"

namespace {

TEST(SettingsKeysTest, FreshStoreGivesFirstStartOptions) {
    kavro::engine::SettingsStore store;  // empty, in memory
    g_bAlarm = false;
    g_bUseData = true;
    g_bInbound = true;
    g_bAlarmDisk = false;
    g_nFreeDiskSpace = 40;
    g_bIsTwoNumber = true;
    g_bIsAutoCall = true;
    g_strDBServerIP.Set("stale");
    LoadStoredOptions(store);
    EXPECT_TRUE(g_bAlarm);
    EXPECT_FALSE(g_bUseData);
    EXPECT_FALSE(g_bInbound);
    EXPECT_TRUE(g_bAlarmDisk);
    EXPECT_EQ(15, g_nFreeDiskSpace);
    EXPECT_FALSE(g_bIsTwoNumber);
    EXPECT_FALSE(g_bIsAutoCall);
    EXPECT_EQ("", g_strDBServerIP.Get());
    EXPECT_EQ(54, store.GetIntegerForKey(S_TWO_WAIT_TIME, kDefaultTwoWaitTime));
    EXPECT_EQ(3, store.GetIntegerForKey(S_TWO_IGNORE_COUNT, kDefaultTwoIgnoreCount));
}

TEST(SettingsKeysTest, StoredOptionsOverrideDefaults) {
    kavro::engine::SettingsStore store;
    store.SetBoolForKey(S_USE_DATA, true);
    store.SetIntegerForKey(S_FREESPACE, 30);
    store.SetStringForKey(S_DB_SERVER_IP, "10.0.0.5");
    LoadStoredOptions(store);
    EXPECT_TRUE(g_bUseData);
    EXPECT_EQ(30, g_nFreeDiskSpace);
    EXPECT_EQ("10.0.0.5", g_strDBServerIP.Get());
}

}  // namespace
