// Generic calls into static methods of the host activity, one operation per argument/result
// shape.
//
// Each operation takes the host method name and the class path, finds the class (kept as a
// global reference, see engine/jni/jni_class.h) and the static method by name and JNI
// signature, converts the text arguments to Java strings, calls, and deletes the strings. Any
// thread may call: the JNI environment of the calling thread is obtained (and a native thread
// attached) as needed. No lock is taken here; the host methods accept calls from any thread.
//
// When the class or the method cannot be found nothing is called and the failure result of the
// shape is returned without a log line. When the host method throws, the exception is written
// to the application log and cleared (so the calling thread stays usable) and the failure
// result is returned. A null text is passed as an empty string.
#pragma once

#include <initializer_list>

class HostCall {
  public:
    // A static void method taking args, which may be texts (const char*), ints, flags (bool) and
    // floats; the JNI signature follows from their types: "()V", "(Ljava/lang/String;)V",
    // "(Ljava/lang/String;Ljava/lang/String;)V", "(ILjava/lang/String;Ljava/lang/String;)V",
    // "(Ljava/lang/String;I)V", "(Ljava/lang/String;Z)V", "(I)V", "(F)V", "(Z)V" for the host's
    // methods. At most three texts.
    template <typename... Args>
    static void jniCommonVoidCall(const char* method, const char* classPath, Args... args) {
        CallVoid(method, classPath, {Arg(args)...});
    }

    // One argument of a host call, as its type gives it.
    struct CArg {
        char type;  // the JNI type letter: 'S' text, 'I' int, 'Z' flag, 'F' float
        const char* text = nullptr;
        int number = 0;
        bool flag = false;
        float real = 0.0f;
    };

    // "()Z", "(I)Z", "(Ljava/lang/String;)Z"; false on failure.
    static bool jniCommonBoolCall(const char* method, const char* classPath);
    static bool jniCommonBoolCall(const char* method, const char* classPath, unsigned int value);
    static bool jniCommonBoolCall(const char* method, const char* classPath, const char* text);

    // "(Ljava/lang/String;)I", "(Ljava/lang/String;Z)I", "(Ljava/lang/String;Ljava/lang/String;I)I"
    // give 0 on failure; "(I)I" gives -1.
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text);
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text,
                                bool flag);
    static int jniCommonIntCall(const char* method, const char* classPath, const char* text1,
                                const char* text2, int value);
    static int jniCommonIntCall(const char* method, const char* classPath, int value);

    // "()F"; 0.0 on failure.
    static float jniCommonFloatCall(const char* method, const char* classPath);

    // "()[B": the returned bytes are read into a text and discarded.
    static void jniCommonVoidCallByte(const char* method, const char* classPath);

  private:
    static CArg Arg(const char* text) { return CArg{'S', text}; }
    static CArg Arg(int number) { return CArg{'I', nullptr, number}; }
    static CArg Arg(bool flag) { return CArg{'Z', nullptr, 0, flag}; }
    static CArg Arg(float real) { return CArg{'F', nullptr, 0, false, real}; }
    static void CallVoid(const char* method, const char* classPath,
                         std::initializer_list<CArg> args);
};
