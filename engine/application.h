// The application base class. The console's AppLifecycle derives from it and answers the
// engine's application events; exactly one instance exists at a time.
//
// The host (Android activity or desktop runner) drives it on the UI thread: Launch once, then
// EnterBackground / EnterForeground as the host leaves and returns to the foreground. Run is
// Launch followed by the Director's frame loop, for the desktop runner.
#pragma once

namespace kavro::engine {

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The instance alive now; nullptr when none.
    static Application* GetInstance();

    // Before the surface is created: request its attributes (Surface::SetAttributes). The base
    // leaves the defaults.
    virtual void initGLContextAttrs();
    // Once at start: set up the surface and run the first scene. false ends the program.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // initGLContextAttrs, then applicationDidFinishLaunching; its result.
    bool Launch();
    // Launch, then Director::MainLoop; 0 after a normal end, 1 when launching failed.
    int Run();
    // Touches in progress are cancelled first (a finger cannot stay down across the switch).
    void EnterBackground();
    void EnterForeground();
};

}  // namespace kavro::engine
