// The program's answer to the engine's application events.
//
// At launch it sets up the drawing surface (720 x 1280 design area shown whole, letterboxed as
// needed, 60 frames a second) and runs the main scene. It tracks the background: while the
// program is there nothing is drawn, and the screen actions that arrive meanwhile wait in the
// deferred slots (ui/deferred_actions.h), replayed in slot order on the return.
//
// Threads: the engine calls every operation on the UI thread.
#pragma once

#include "engine/application.h"

class AppLifecycle : public kavro::engine::Application {
  public:
    static constexpr const char* kSurfaceName = "KAVRO_MOBILE_V3";
    static constexpr float kDesignWidth = 720.0f;
    static constexpr float kDesignHeight = 1280.0f;
    static constexpr double kFrameInterval = 1.0 / 60.0;

    AppLifecycle() = default;
    // The application's features (its task runner and call controller among them) end with it.
    ~AppLifecycle() override;

    void initGLContextAttrs() override;
    // False when the main scene cannot be built (a packaging fault of the layouts); the reason
    // is in the application log, the debug log and kavro_mobile::StartupError().
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// The host's native initialisation hook: writes the start line to the platform log (tag
// "main") and makes a new AppLifecycle, destroying any previous one. UI thread.
AppLifecycle* CreateAppLifecycle();
// Destroys the instance made by CreateAppLifecycle (end of the process, tests). UI thread.
void DestroyAppLifecycle();
