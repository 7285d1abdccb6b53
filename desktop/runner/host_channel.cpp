#include "desktop/runner/host_channel.h"

#include "engine/ui_thread_queue.h"

#include "engine/jni/jni_class.h"
#include "engine/jni/jni_env.h"
#include "engine/jni/jni_exception.h"
#include "engine/jni/jni_text.h"

namespace kavro::desk {

namespace jni = kavro::engine::jni;

namespace {

constexpr char kControlClass[] = "kr/kavro/desk/Control";
constexpr char kExecute[] = "execute";
constexpr char kExecuteSignature[] = "(Ljava/lang/String;)Ljava/lang/String;";

// One command through Control.execute on the calling thread. The thread stays attached for
// many commands and never returns to Java, so every local reference is deleted here.
std::string Execute(const std::string& line) {
    JNIEnv* env = jni::GetEnv();
    if (env == nullptr) {
        return "ERR no Java VM";
    }
    jclass control = jni::FindClass(env, kControlClass);
    jmethodID execute =
        control != nullptr ? env->GetStaticMethodID(control, kExecute, kExecuteSignature) : nullptr;
    if (execute == nullptr) {
        jni::TakePendingException(env);
        return "ERR the host has no control interface";
    }
    jstring command = jni::NewJavaString(env, line);
    if (command == nullptr) {
        return "ERR out of memory";
    }
    auto reply = static_cast<jstring>(env->CallStaticObjectMethod(control, execute, command));
    env->DeleteLocalRef(command);
    if (std::optional<std::string> thrown = jni::TakePendingException(env)) {
        if (reply != nullptr) {
            env->DeleteLocalRef(reply);
        }
        return "ERR " + *thrown;
    }
    std::string text = reply != nullptr ? jni::JavaStringToUtf8(env, reply) : "ERR no reply";
    if (reply != nullptr) {
        env->DeleteLocalRef(reply);
    }
    return text;
}

}  // namespace

std::unique_ptr<CHostChannel> CHostChannel::Open(std::string* error) {
    JNIEnv* env = jni::GetEnv();
    if (env == nullptr) {
        *error = "no Java VM is running";
        return nullptr;
    }
    // Kept now, on a thread whose class loader sees the host's classes.
    if (jni::RegisterClass(env, kControlClass) == nullptr) {
        *error = std::string("the desktop host has no ") + kControlClass;
        return nullptr;
    }
    std::unique_ptr<CHostChannel> channel(new CHostChannel());
    channel->m_thread = std::thread([state = channel->m_pState] { Run(state); });
    return channel;
}

CHostChannel::~CHostChannel() {
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bStop = true;
        busy = m_pState->bBusy;
    }
    m_pState->cv.notify_all();
    if (!m_thread.joinable()) {
        return;
    }
    if (busy) {
        // A command still inside the host (a host that hangs, or a long sleep the script gave
        // up on) must not hold up the end of the program; the thread keeps its own share of
        // the state and ends when the command returns.
        m_thread.detach();
        return;
    }
    m_thread.join();
}

bool CHostChannel::Submit(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        if (m_pState->bBusy || m_pState->bStop) {
            return false;
        }
        m_pState->bBusy = true;
        m_pState->command = line;
        m_pState->reply.reset();
    }
    m_pState->cv.notify_all();
    return true;
}

std::optional<std::string> CHostChannel::TakeReply() {
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    if (!m_pState->reply) {
        return std::nullopt;
    }
    std::optional<std::string> reply = std::move(m_pState->reply);
    m_pState->reply.reset();
    m_pState->bBusy = false;
    return reply;
}

void CHostChannel::Run(const std::shared_ptr<CState>& state) {
    while (true) {
        std::string line;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->cv.wait(lock, [&] { return state->bStop || state->command.has_value(); });
            if (state->bStop) {
                return;
            }
            line = std::move(*state->command);
            state->command.reset();
        }
        std::string reply = Execute(line);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->bStop) {
                return;
            }
            state->reply = std::move(reply);
        }
        // The scenario waiting for the reply looks at its next frame; the loop may be asleep.
        kavro::engine::UiThreadQueue::Instance().Wake();
    }
}

}  // namespace kavro::desk
