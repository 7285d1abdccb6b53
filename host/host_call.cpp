/*
 * Sends every host call down one path: a public operation supplies a JNI signature, a failure
 * value and a lambda, and Run looks up the method, builds the Java strings, invokes the lambda and
 * checks for an exception. The lambda makes the JNI call that fits the result type. CallVoid
 * derives its signature from the arguments; the other operations spell it out, and it must agree
 * with the argv array beside it, because JNI reads that array by the signature alone.
 */
#include "host/host_call.h"

#include <jni.h>

#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_exception.h"
#include "engine/jni/jni_text.h"
#include "engine/jni/local_ref.h"
#include "foundation/app_log.h"

namespace jni = kavro::engine::jni;

namespace {

// Usable only on the thread that looked it up, since a JNIEnv belongs to one thread; Run uses it
// at once and does not keep it.
struct StaticMethod {
    JNIEnv* env;
    jclass cls;
    jmethodID id;
};

// Step 1 of every call: environment of this thread, class and static method.
std::optional<StaticMethod> Lookup(const char* method, const char* classPath,
                                   const char* signature) {
    JNIEnv* env = jni::GetEnv();
    if (!env || !method || !classPath) {
        return std::nullopt;
    }
    // An exception left by earlier JNI use on this thread would make every lookup fail.
    if (auto stale = jni::TakePendingException(env)) {
        AddLog("HostCall %s%s cleared an earlier Java exception (%s)", method, signature,
               stale->c_str());
    }
    jclass cls = jni::FindClass(env, classPath);
    if (!cls) {
        return std::nullopt;
    }
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id) {
        // JNI leaves the error pending after a null result, and most JNI functions must not be
        // called in that state, so it is cleared before returning.
        env->ExceptionClear();  // NoSuchMethodError: the host lacks this method
        return std::nullopt;
    }
    return StaticMethod{env, cls, id};
}

// The Java strings of one call; deleted in argument order when the call is over.
class TextArgs {
  public:
    // Takes at most three texts, the size of m_refs; CallVoid turns longer lists away and the
    // fixed shapes pass two at most. A string that cannot be created still takes its slot, so
    // positions keep matching the texts, and Ok() then stops the call.
    TextArgs(JNIEnv* env, const std::vector<const char*>& texts) {
        for (const char* text : texts) {
            jni::CLocalRef<jstring> ref(env, jni::NewJavaString(env, text ? text : ""));
            if (!ref) {
                m_ok = false;
            }
            m_refs[m_count++] = std::move(ref);
        }
    }
    // Array elements would be destroyed last to first, so this loop is what gives the stated
    // order.
    ~TextArgs() {
        // In argument order.
        for (size_t i = 0; i < m_count; ++i) {
            m_refs[i].Reset();
        }
    }
    TextArgs(const TextArgs&) = delete;
    TextArgs& operator=(const TextArgs&) = delete;

    bool Ok() const { return m_ok; }
    // The jvalue only borrows the reference: it is good while this object lives, which in Run
    // covers the whole call.
    jvalue operator[](size_t i) const {
        jvalue v;
        v.l = m_refs[i].Get();
        return v;
    }

  private:
    std::array<jni::CLocalRef<jstring>, 3> m_refs{};
    size_t m_count = 0;
    bool m_ok = true;
};

// jvalue is a union, so the member written must be the one the signature letter names: i for I, z
// for Z, f for F, l for an object.
jvalue Int(jint value) {
    jvalue v;
    v.i = value;
    return v;
}
jvalue Bool(bool flag) {
    jvalue v;
    // The mask leaves exactly 0 or 1, the values of JNI_FALSE and JNI_TRUE.
    v.z = static_cast<jboolean>(static_cast<unsigned>(flag) & 1u);
    return v;
}
// In an argument array a float stays a float; passed through C varargs it would be promoted to
// double.
jvalue Float(float value) {
    jvalue v;
    v.f = value;
    return v;
}

// Runs one call: lookup, text conversion, invoke(method, texts), exception check. Returns
// failure when anything before or during the call went wrong.
template <typename R, typename Invoke>
R Run(const char* method, const char* classPath, const char* signature, R failure,
      const std::vector<const char*>& texts, Invoke invoke) {
    std::optional<StaticMethod> target = Lookup(method, classPath, signature);
    if (!target) {
        return failure;
    }
    // Lives until Run returns, so the strings outlast the call and are deleted on each way out.
    TextArgs args(target->env, texts);
    if (!args.Ok()) {
        AddLog("HostCall %s%s cannot create its text arguments", method, signature);
        return failure;
    }
    R result = invoke(*target, args);
    // A thrown exception shows only here: the value JNI returned is then meaningless, so failure
    // replaces it.
    if (auto thrown = jni::TakePendingException(target->env)) {
        AddLog("HostCall %s%s Java exception (%s)", method, signature, thrown->c_str());
        return failure;
    }
    return result;
}

// Void calls go through Run with this placeholder result.
struct NoResult {};

}  // namespace

// Goes through args twice in the same order, first for the signature and texts, then in invoke for
// the values. For ("a", 5, true) the signature is "(Ljava/lang/String;IZ)V", texts holds one entry
// and argv becomes t[0], 5, 1.
void HostCall::CallVoid(const char* method, const char* classPath,
                        std::initializer_list<CArg> args) {
    // The signature and the texts of this shape of call.
    std::string signature = "(";
    std::vector<const char*> texts;
    for (const CArg& arg : args) {
        // The tags I, Z and F are already JNI letters; only a text needs the class form.
        signature += arg.type == 'S' ? std::string("Ljava/lang/String;") : std::string(1, arg.type);
        if (arg.type == 'S') {
            texts.push_back(arg.text);
        }
    }
    signature += ")V";
    // Must come before Run, which would put the texts into the three slots of TextArgs.
    if (texts.size() > 3) {
        AddLog("HostCall %s%s takes more texts than a host method does", method, signature.c_str());
        return;
    }
    // Capturing args by reference works because Run calls invoke before it returns, while the
    // caller's list still exists.
    const auto invoke = [&args](const StaticMethod& m, const TextArgs& t) {
        std::vector<jvalue> argv;
        size_t text = 0;
        for (const CArg& arg : args) {
            switch (arg.type) {
                case 'S':
                    // Counts texts, not arguments: for (int, text, text) the second argument takes
                    // t[0] and the third t[1].
                    argv.push_back(t[text++]);
                    break;
                case 'I':
                    argv.push_back(Int(arg.number));
                    break;
                case 'Z':
                    argv.push_back(Bool(arg.flag));
                    break;
                // Handles 'F', the one remaining tag that Arg produces.
                default:
                    argv.push_back(Float(arg.real));
                    break;
            }
        }
        m.env->CallStaticVoidMethodA(m.cls, m.id, argv.empty() ? nullptr : argv.data());
        return NoResult{};
    };
    Run(method, classPath, signature.c_str(), NoResult{}, texts, invoke);
}

// A false result can be the host's own answer or a failed call; the caller cannot tell which.
bool HostCall::jniCommonBoolCall(const char* method, const char* classPath) {
    return Run(method, classPath, "()Z", false, {}, [](const StaticMethod& m, const TextArgs&) {
        return m.env->CallStaticBooleanMethodA(m.cls, m.id, nullptr) != JNI_FALSE;
    });
}

bool HostCall::jniCommonBoolCall(const char* method, const char* classPath, unsigned int value) {
    return Run(method, classPath, "(I)Z", false, {},
               [value](const StaticMethod& m, const TextArgs&) {
                   // Java's int is signed, so a value above 2147483647 arrives negative:
                   // 4294967295 becomes -1.
                   const jvalue argv[] = {Int(static_cast<jint>(value))};
                   return m.env->CallStaticBooleanMethodA(m.cls, m.id, argv) != JNI_FALSE;
               });
}

bool HostCall::jniCommonBoolCall(const char* method, const char* classPath, const char* text) {
    return Run(method, classPath, "(Ljava/lang/String;)Z", false, {text},
               [](const StaticMethod& m, const TextArgs& t) {
                   const jvalue argv[] = {t[0]};
                   return m.env->CallStaticBooleanMethodA(m.cls, m.id, argv) != JNI_FALSE;
               });
}

// 0 is also a possible host answer, so it does not prove that the call failed.
int HostCall::jniCommonIntCall(const char* method, const char* classPath, const char* text) {
    return Run(method, classPath, "(Ljava/lang/String;)I", 0, {text},
               [](const StaticMethod& m, const TextArgs& t) {
                   const jvalue argv[] = {t[0]};
                   return static_cast<int>(m.env->CallStaticIntMethodA(m.cls, m.id, argv));
               });
}

int HostCall::jniCommonIntCall(const char* method, const char* classPath, const char* text,
                               bool flag) {
    return Run(method, classPath, "(Ljava/lang/String;Z)I", 0, {text},
               [flag](const StaticMethod& m, const TextArgs& t) {
                   const jvalue argv[] = {t[0], Bool(flag)};
                   return static_cast<int>(m.env->CallStaticIntMethodA(m.cls, m.id, argv));
               });
}

int HostCall::jniCommonIntCall(const char* method, const char* classPath, const char* text1,
                               const char* text2, int value) {
    return Run(method, classPath, "(Ljava/lang/String;Ljava/lang/String;I)I", 0, {text1, text2},
               [value](const StaticMethod& m, const TextArgs& t) {
                   // Entries stand in signature order, text, text, int; t[0] and t[1] follow the
                   // order of the list given to Run.
                   const jvalue argv[] = {t[0], t[1], Int(value)};
                   return static_cast<int>(m.env->CallStaticIntMethodA(m.cls, m.id, argv));
               });
}

int HostCall::jniCommonIntCall(const char* method, const char* classPath, int value) {
    // Failure is -1 here, unlike the other int shapes, so a 0 can only come from the host.
    return Run(method, classPath, "(I)I", -1, {}, [value](const StaticMethod& m, const TextArgs&) {
        const jvalue argv[] = {Int(value)};
        return static_cast<int>(m.env->CallStaticIntMethodA(m.cls, m.id, argv));
    });
}

float HostCall::jniCommonFloatCall(const char* method, const char* classPath) {
    // The host declares a float result; it is read as a float (reading it as an int would be
    // undefined behaviour in JNI).
    return Run(method, classPath, "()F", 0.0f, {}, [](const StaticMethod& m, const TextArgs&) {
        return static_cast<float>(m.env->CallStaticFloatMethodA(m.cls, m.id, nullptr));
    });
}

void HostCall::jniCommonVoidCallByte(const char* method, const char* classPath) {
    Run(method, classPath, "()[B", NoResult{}, {}, [](const StaticMethod& m, const TextArgs&) {
        // Owning the array at once frees it when the lambda ends; on an attached native thread,
        // local references otherwise pile up until it detaches.
        const jni::CLocalRef<jbyteArray> bytes(
            m.env, static_cast<jbyteArray>(m.env->CallStaticObjectMethodA(m.cls, m.id, nullptr)));
        // A null array or a throw skips the read. ExceptionCheck only looks, leaving the exception
        // pending for Run to log and clear.
        if (bytes && !m.env->ExceptionCheck()) {
            const std::string discarded = jni::ByteArrayToText(m.env, bytes.Get());
            (void)discarded;
        }
        return NoResult{};
    });
}
