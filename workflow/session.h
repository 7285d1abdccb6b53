// The agent's session: the login and the logout, as the scene's commands start them.
//
// Threads: UI thread; each starts its exchange on a worker and returns at once.
#pragma once

#include "ui/views/screens.h"

namespace kavro::workflow {

// The login button and the re-login confirmation: checks the form, then logs in on a worker.
void SetLogin(kavro::ui::CLoginScreens screens);

// The exit/logout confirmation: the logout request on its worker, then back to the login state
// (the logout chosen) or the end of the program.
void StartLogout();

}  // namespace kavro::workflow
