// The agent's session: the login and the logout, as the scene's commands start them.
//
// Threads: UI thread; each starts its exchange on a worker and returns at once.
#pragma once

namespace kavro::ui {
class CSceneOperations;
}

namespace kavro::workflow {

// The login button and the re-login confirmation: checks the form, then logs in on a worker.
void SetLogin(kavro::ui::CSceneOperations& scene);

// The exit/logout confirmation: the logout request on its worker, then back to the login state
// (m_bLogout set) or the end of the program.
void StartLogout(kavro::ui::CSceneOperations& scene);

}  // namespace kavro::workflow
