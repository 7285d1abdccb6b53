// The thread attach compiles against both declarations of JavaVM's convenience member (the
// JDK's void** and the NDK's JNIEnv**) and hands the VM's environment back to the caller. The
// two VMs here are stand-ins with only that member, in each form.
#include "engine/jni/jni_attach.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace kavro::engine::jni {
namespace {

JNIEnv* FakeEnv() {
    static int marker = 0;
    return reinterpret_cast<JNIEnv*>(&marker);
}

struct JdkFormVm {  // jint AttachCurrentThreadAsDaemon(void** penv, void* args)
    void* args = nullptr;
    jint AttachCurrentThreadAsDaemon(void** penv, void* a) {
        args = a;
        *penv = FakeEnv();
        return JNI_OK;
    }
};

struct NdkFormVm {  // jint AttachCurrentThreadAsDaemon(JNIEnv** p_env, void* thr_args)
    void* args = nullptr;
    jint AttachCurrentThreadAsDaemon(JNIEnv** penv, void* a) {
        args = a;
        *penv = FakeEnv();
        return JNI_OK;
    }
};

static_assert(std::is_same_v<decltype(detail::AttachOutParameter<JdkFormVm>(
                                 &JdkFormVm::AttachCurrentThreadAsDaemon)),
                             void**>);
static_assert(std::is_same_v<decltype(detail::AttachOutParameter<NdkFormVm>(
                                 &NdkFormVm::AttachCurrentThreadAsDaemon)),
                             JNIEnv**>);
// The real header of this build is one of the two forms.
static_assert(std::is_same_v<decltype(detail::AttachOutParameter<JavaVM>(
                                 &JavaVM::AttachCurrentThreadAsDaemon)),
                             void**> ||
              std::is_same_v<decltype(detail::AttachOutParameter<JavaVM>(
                                 &JavaVM::AttachCurrentThreadAsDaemon)),
                             JNIEnv**>);

template <typename Vm>
class JniAttach : public ::testing::Test {};
using VmForms = ::testing::Types<JdkFormVm, NdkFormVm>;
TYPED_TEST_SUITE(JniAttach, VmForms);

TYPED_TEST(JniAttach, TheEnvironmentAndTheArgumentsPassThrough) {
    TypeParam vm;
    char name[] = "kavro-native-1";
    JavaVMAttachArgs args{JNI_VERSION_1_6, name, nullptr};
    JNIEnv* env = nullptr;
    EXPECT_EQ(AttachCurrentThreadAsDaemon(&vm, &env, &args), JNI_OK);
    EXPECT_EQ(env, FakeEnv());
    EXPECT_EQ(vm.args, &args);
}

}  // namespace
}  // namespace kavro::engine::jni
