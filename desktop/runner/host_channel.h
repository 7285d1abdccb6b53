// The scenario's line to the desktop host's control interface (kr.kavro.desk.Control.execute),
// on a thread of its own.
//
// A host command may make the host call the console's entry points (init, send-data, log,
// find-address) on the calling thread, and a few wait (sleep). Running them on this thread
// keeps the entry points off the UI thread, as the phone's host does, and keeps the frame loop
// turning while a command runs. One command at a time.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kavro::desk {

class CHostChannel {
  public:
    // Finds the control class through the JVM of the process (UI thread, which the JVM knows).
    // nullptr with the reason when there is no JVM or no control class.
    static std::unique_ptr<CHostChannel> Open(std::string* error);
    ~CHostChannel();
    CHostChannel(const CHostChannel&) = delete;
    CHostChannel& operator=(const CHostChannel&) = delete;

    // Hands line over; false when a command is still running.
    bool Submit(const std::string& line);
    // The reply of the last command, once it has come (then the channel is free again). Its
    // arrival wakes the frame loop.
    std::optional<std::string> TakeReply();

  private:
    // Shared with the thread, which may outlive the channel (see the destructor).
    struct CState {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<std::string> command;  // guarded by mutex; waiting for the thread
        std::optional<std::string> reply;    // guarded by mutex; waiting for TakeReply
        bool bBusy = false;                  // guarded by mutex; a command is out
        bool bStop = false;                  // guarded by mutex
    };

    CHostChannel() = default;
    static void Run(const std::shared_ptr<CState>& state);

    std::shared_ptr<CState> m_pState = std::make_shared<CState>();
    std::thread m_thread;  // owned by the creating (UI) thread
};

}  // namespace kavro::desk
