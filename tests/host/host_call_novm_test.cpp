// Host calls when no Java VM is present (native tests, a console not yet loaded by a host):
// nothing is called and every call shape gives its failure result.
#include <gtest/gtest.h>

#include <thread>

#include "engine/jni/jni_env.h"
#include "host/host_call.h"
#include "host/jni_bridge.h"

namespace jni = kavro::engine::jni;

namespace {

// The slash-separated JNI form of a class name. No class has to exist under it here, since the
// calls end without a VM to look it up in.
constexpr const char* kCls = "kr/kavro/hosttest/Probe";

// Void shapes can only be checked by returning normally; the others are checked by value. The
// assertion on the VM comes first and stops the test, since with a VM present the results below
// would prove nothing.
TEST(HostCallWithoutVm, EveryShapeGivesItsFailureResult) {
    ASSERT_EQ(jni::GetJavaVM(), nullptr);
    EXPECT_EQ(jni::GetEnv(), nullptr);
    HostCall::jniCommonVoidCall("v0", kCls);
    HostCall::jniCommonVoidCall("vS", kCls, "x");
    HostCall::jniCommonVoidCall("vSS", kCls, "x", "y");
    HostCall::jniCommonVoidCall("vISS", kCls, 1, "x", "y");
    HostCall::jniCommonVoidCall("vSI", kCls, "x", 1);
    HostCall::jniCommonVoidCall("vSZ", kCls, "x", true);
    HostCall::jniCommonVoidCall("vI", kCls, 1);
    HostCall::jniCommonVoidCall("vF", kCls, 1.5f);
    HostCall::jniCommonVoidCall("vZ", kCls, true);
    HostCall::jniCommonVoidCallByte("b0", kCls);
    EXPECT_FALSE(HostCall::jniCommonBoolCall("z0", kCls));
    EXPECT_FALSE(HostCall::jniCommonBoolCall("zI", kCls, 7u));
    EXPECT_FALSE(HostCall::jniCommonBoolCall("zS", kCls, "yes"));
    EXPECT_EQ(HostCall::jniCommonIntCall("iS", kCls, "x"), 0);
    EXPECT_EQ(HostCall::jniCommonIntCall("iSZ", kCls, "x", true), 0);
    EXPECT_EQ(HostCall::jniCommonIntCall("iSSI", kCls, "x", "y", 3), 0);
    // The failure value depends on the argument shape as well as the return type: a lone int gives
    // -1, while the int shapes that start with a string give 0.
    EXPECT_EQ(HostCall::jniCommonIntCall("iI", kCls, 3), -1);
    EXPECT_EQ(HostCall::jniCommonFloatCall("f0", kCls), 0.0f);
}

// The calls run on a thread Java has never seen, and the last check shows that they did not leave
// it marked as attached. The join keeps failures raised on the worker inside this test.
TEST(HostCallWithoutVm, BridgeReadsAsNothingToReportFromAnyThread) {
    std::thread worker([] {
        EXPECT_FALSE(JniBridge::IsIdle());
        EXPECT_FALSE(JniBridge::IsWifi());
        EXPECT_EQ(JniBridge::CheckDiskSpace(15), -1);
        EXPECT_EQ(JniBridge::GetCallLog("01012345678", "20240101120000", 30), 0);
        JniBridge::SendCall("info", "01012345678");
        EXPECT_FALSE(jni::AttachedByConsole());
    });
    worker.join();
}

}  // namespace
