// The login form and the way between it and the main screen, with the two marks the agent sets
// there: a re-login that takes over a session open elsewhere, and a logout chosen (rather than
// the end of the program).
//
// Threads: UI thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kavro::ui {

// The boxes of the login form, in their order on the screen.
enum class LoginField : size_t { kUserId = 0, kServiceId = 1, kAgentName = 2, kPassword = 3 };
using LoginFormTexts = std::array<std::string, 4>;  // in LoginField order

class CLoginView {
  public:
    virtual LoginFormTexts ReadLoginForm() const = 0;
    // The password box empties: nothing keeps the password once the server accepted it.
    virtual void ForgetPassword() = 0;
    // Puts the keyboard on a box of the login form.
    virtual void FocusLoginField(LoginField field) = 0;
    // The login panel goes, the main screen shows.
    virtual void ShowMainScreen() = 0;
    // The scene back to the login state, the form refilled from the stored identity.
    virtual void SetLogout() = 0;
    // The host's permission outcome; type 99 tells that the recording folder is missing.
    virtual void ReturnNative(int type, const std::string& text) = 0;
    // The agent confirmed taking over the session open elsewhere (m_bRelogin); the next login
    // sends "Ignore" until it is forgotten.
    virtual bool ReloginAsked() const = 0;
    virtual void ForgetRelogin() = 0;
    // The logout was chosen (m_bLogout): after it the login screen returns instead of the
    // program ending, and a box's OK completes it.
    virtual bool LogoutChosen() const = 0;
    virtual void ChooseLogout() = 0;

  protected:
    ~CLoginView() = default;
};

}  // namespace kavro::ui
