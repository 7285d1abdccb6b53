// A real JVM inside the test process, with the host activity class loaded from the class path
// of the test target. The class's static initialiser loads kavro_native (the library this
// binary is linked to, so there is one copy of the console's state) and JNI_OnLoad runs.
#pragma once

#include <jni.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kavro::test {

// The JNI environment of the main test thread (the thread that created the VM).
JNIEnv* Env();
// Global reference of the host activity class.
jclass HostClass();
// Data folder of this test process (the desktop host's kavro.data.dir).
const std::string& DataDir();

// Fails the current test when an exception is pending on env (and clears it).
void ExpectNoPendingException(JNIEnv* env);

// Static method helpers on the main thread; abort the test on a missing class or method.
jclass Class(const char* path);
std::string CallStaticString(const char* cls, const char* method, const char* sig,
                             const std::string& arg);
std::string CallStaticString(const char* cls, const char* method);
int CallStaticInt(const char* cls, const char* method, const std::string& arg);
std::vector<unsigned char> CallStaticBytes(const char* cls, const char* method);
std::vector<int> CallStaticInts(const char* cls, const char* method);

// The desktop host's control command (kr.kavro.desk.Control.execute).
std::string Control(const std::string& line);

// Probe (kr.kavro.hosttest.Probe) helpers.
inline constexpr char kProbe[] = "kr/kavro/hosttest/Probe";
std::string ProbeCalls();  // takes and clears the recorded calls
int ProbeLiveThreads(const std::string& prefix);

std::string ReadFile(const std::string& path);

// Polls pred every few milliseconds until it holds or limit passes.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kavro::test
