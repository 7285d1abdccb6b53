// The agent hears once that the day's log cannot be written: the console's features route the
// log's write failure to a toast through the host port.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/features.h"
#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "ui/host_port.h"

namespace kavro::ui::test {
namespace {

namespace fs = std::filesystem;

TEST(LogWarningTest, AFullDiskIsToastedOnceAndAgainAfterARecovery) {
    kavro::engine::SetDebugToStderr(false);
    char dir[] = "/tmp/kavro-log-warning-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    g_strLogDir.Set(dir);
    g_strPhoneNumber.Set("01011112222");
    std::vector<std::pair<std::string, int>> toasts;
    CHostPort port;
    port.IsIdle = [] { return true; };
    port.CheckPermission = [] {};
    port.ShowToastMsg = [&](const std::string& text, int length) {
        toasts.emplace_back(text, length);
    };
    kavro::foundation::CSeamGuard<CHostPort> guard(HostPort(), port);
    kavro::app::InstallFeatures();

    const std::string file = CurrentLogFilePath();
    fs::create_symlink("/dev/full", file);
    AddLog("lost 1");
    AddLog("lost 2");
    ASSERT_EQ(1u, toasts.size());
    EXPECT_EQ("저장 공간이 부족하여 로그를 기록할 수 없습니다.", toasts[0].first);
    EXPECT_EQ(1, toasts[0].second);  // the long toast

    fs::remove(file);
    AddLog("written");
    fs::remove(file);
    fs::create_symlink("/dev/full", file);
    AddLog("lost 3");
    EXPECT_EQ(2u, toasts.size());

    // Without the features nobody is told (the debug line stays).
    kavro::app::RemoveFeatures();
    fs::remove(file);
    AddLog("written");
    fs::remove(file);
    fs::create_symlink("/dev/full", file);
    AddLog("lost 4");
    EXPECT_EQ(2u, toasts.size());
    g_strLogDir.Set("");
    g_strPhoneNumber.Set("");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kavro::ui::test
