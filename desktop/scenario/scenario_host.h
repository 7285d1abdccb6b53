// What the scenario player needs from the program that runs it: a clock, the renderer's
// screenshot and lifecycle switch, the desktop host's control channel and the output streams.
// The desktop runner gives the real ones; tests give fakes.
//
// Every call comes from the UI thread, between frames.
#pragma once

#include <optional>
#include <string>

namespace kavro::desk {

class IScenarioHost {
  public:
    virtual ~IScenarioHost() = default;

    // Seconds on a steady clock.
    virtual double NowSeconds() const = 0;

    // Saves the current frame as a PNG at path (created with its folders).
    virtual bool SaveScreenshot(const std::string& path, std::string* error) = 0;

    // Asks for the application to go to the background (true) or come back (false), as the
    // window's minimise and restore do; IsInBackground tells when it has happened.
    virtual void RequestBackground(bool background) = 0;
    virtual bool IsInBackground() const = 0;

    // Hands one command line to the desktop host's control interface; false with the reason
    // when there is no host to talk to. The reply arrives later through TakeHostReply; its
    // arrival wakes the frame loop (as a post to the UI-thread queue does).
    virtual bool StartHostCommand(const std::string& line, std::string* error) = 0;
    virtual std::optional<std::string> TakeHostReply() = 0;

    // Ends the agent's session on the server, past the screens: the logout request with the
    // session's identity and token, as the console sends it. The outcome arrives later through
    // TakeServerLogoutResult (its arrival wakes the frame loop). False at once, with the
    // reason, when it cannot be started.
    virtual bool StartServerLogout(std::string* error) = 0;
    struct CLogoutResult {
        bool bDone = false;   // the server answered, or no session was open
        std::string strText;  // what happened, for the progress line or the failure
    };
    virtual std::optional<CLogoutResult> TakeServerLogoutResult() = 0;

    // A progress line (stdout) and a failure line (stderr).
    virtual void Print(const std::string& line) = 0;
    virtual void Report(const std::string& line) = 0;
};

}  // namespace kavro::desk
