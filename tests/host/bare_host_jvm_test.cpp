// The bridge against a host activity that has none of the host methods (same class path,
// only the native entry points): every function gives its failure result and no exception is
// left pending, on Java's thread and on a console thread alike.
#include <gtest/gtest.h>

#include <thread>

#include "host/contact_lookup.h"
#include "host/jni_bridge.h"
#include "tests/host/jvm_fixture.h"

using namespace kavro::test;
using namespace std::chrono_literals;

namespace {

void CallEverything() {
    JniBridge::SendCall("info", "01012345678");
    JniBridge::SendInboundFile("info");
    JniBridge::DropCall("01012345678");
    JniBridge::SendSMS(0, "01012345678", "");
    EXPECT_FALSE(JniBridge::IsIdle());
    EXPECT_FALSE(JniBridge::IsWifi());
    JniBridge::CheckNetwork();
    JniBridge::CheckPermission();
    JniBridge::ShowToastMsg("토스트", 0);
    EXPECT_EQ(JniBridge::CheckDiskSpace(15), -1) << "no warning";
    JniBridge::RecordNotification("010-1234-5678");
    JniBridge::RegisterPhoneState(true);
    EXPECT_EQ(JniBridge::GetCallLog("01012345678", "20240131090005", 30), 0) << "connected_no";
    JniBridge::RequestUpdate("/tmp/x.apk");
    JniBridge::FindTelNum("01012345678");
    JniBridge::SetRecordInfo("x");
}

TEST(BareHost, EveryBridgeFunctionGivesItsFailureResult) {
    ASSERT_NE(HostClass(), nullptr);
    CallEverything();
    ExpectNoPendingException(Env());
    std::thread console(CallEverything);
    console.join();
    EXPECT_EQ(ProbeLiveThreads("kavro-native-"), 0);
}

TEST(BareHost, ContactLookupWithoutGetAddressEndsAtItsBound) {
    bool answered = true;
    EXPECT_EQ(kavro::host::FindContactName("01012345678", 50ms, &answered), "");
    EXPECT_FALSE(answered);
}

}  // namespace
