// Plugs the login and logout session and the list queries into the main scene.
//
// The scene's commands (login button, re-login confirmation, logout confirmation, side menu,
// page buttons, searches, list rows) reach these workflows through the scene hooks, since the
// scene's library cannot link to this one. Call InstallSceneHooks once at start-up, before the
// scene is created; it sets only the hooks of this library and keeps the others.
//
// Threads: UI thread, before the scene starts.
#pragma once

namespace kavro::workflow {

void InstallSceneHooks();

}  // namespace kavro::workflow
