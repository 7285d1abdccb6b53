// The desktop renderer of the engine layer: draws the Director's running scene with SDL2 and
// feeds mouse, keyboard and window events back into the engine.
//
// The scene is drawn into a texture of the design resolution (720 x 1280 for the console),
// which is then scaled into the window with the surface's show-all policy: the whole design
// area, centred, black letterbox bars. A screenshot is that design-resolution picture.
//
// Idle frames cost one walk of the visible tree: each frame builds the list of what it would
// draw and its fingerprint; when the fingerprint equals the last drawn one (and the window was
// not exposed, resized or reset) nothing is drawn and nothing is presented. A focused edit box
// blinks its caret, which changes the picture twice a second.
//
// Headless mode is the same loop on SDL's dummy video driver with the software renderer: no
// display server is needed, and everything but showing the window works (tests, screenshots).
//
// While the renderer exists it measures label texts with the real font (the engine's text
// measurer); create it before the scene so labels are laid out with those sizes.
//
// One renderer at a time; UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/geometry.h"
#include "engine/render/render_image.h"

namespace kavro::engine {
class Application;
}

namespace kavro::engine::render {

struct RendererOptions {
    bool headless = false;
    // Initial window size in window units (headless: the size of the in-memory window).
    int windowWidth = 450;
    int windowHeight = 800;
    bool resizable = true;
    // Window title, and the name of the surface made when the Director has none.
    std::string title = "KAVRO_MOBILE_V3";
    // Design resolution of that surface (an application may set its own later).
    Size designResolution = Size(720, 1280);
    // Font of the widgets that name none.
    std::string defaultFont = "Fonts/System_Medium.ttf";
    // Budget of the rasterised text lines kept as textures.
    size_t textCacheBytes = 32u << 20;
    // Seconds on a steady clock, for the caret's blinking; empty: std::chrono::steady_clock.
    std::function<double()> clock;
};

struct RenderStats {
    uint64_t frames = 0;    // Render calls
    uint64_t redraws = 0;   // frames in which the tree was drawn
    uint64_t skipped = 0;   // frames left undrawn because nothing changed
    uint64_t presents = 0;  // pictures shown in the window
    size_t lastItems = 0;   // draw items of the last built frame
    size_t lastDrawCalls = 0;
    uint64_t textRasterisations = 0;
    size_t textCacheEntries = 0;
    size_t pictureLoads = 0;
};

struct LoopOptions {
    // 0: until the window closes or Director::End(); else end after that many frames.
    uint64_t maxFrames = 0;
    // Non-empty: save a screenshot there after the last frame (needs maxFrames).
    std::string screenshotPath;
};

class SceneRenderer {
  public:
    // Opens SDL, the window (or headless buffer), and makes a surface for the Director when it
    // has none. nullptr with *error set when any of that fails.
    static std::unique_ptr<SceneRenderer> Create(const RendererOptions& options,
                                                 std::string* error);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // One frame of the window loop: ProcessEvents, then Render.
    void Frame();
    // Delivers the pending SDL events (input, window, lifecycle).
    void ProcessEvents();
    // Draws and presents the frame when anything shown changed; true when it drew. Draws
    // nothing while the application is in the background.
    bool Render();
    // The next Render draws even if nothing changed.
    void Invalidate();

    // The current frame at the design resolution (drawn first if the tree changed).
    std::optional<RgbaImage> CaptureFrame();
    // The whole window as shown, letterbox included.
    std::optional<RgbaImage> CaptureWindow();
    // CaptureFrame saved as PNG.
    bool SaveScreenshot(const std::string& path, std::string* error);

    // The Director's frame loop (real dt, the animation interval) with Frame as its frame
    // callback. Returns the loop's result, or 1 when the screenshot could not be saved. The
    // Director is reset when the loop ends, as after any MainLoop.
    int Run(const LoopOptions& options);

    // Window coordinates (as the mouse reports them) to design coordinates and back.
    Vec2 WindowToDesign(int x, int y) const;
    Vec2 DesignToWindow(const Vec2& design) const;
    // SDL's id of the window, for events made by tests.
    uint32_t GetWindowId() const;
    bool IsHeadless() const;
    bool IsInBackground() const;
    // The input method's composition shown in the edited box.
    const std::string& GetComposition() const;
    RenderStats GetStats() const;

  private:
    struct Impl;
    explicit SceneRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_pImpl;
};

// What a desktop runner does: opens the renderer, launches the application and runs the loop.
// Returns the loop's result, 1 when the renderer cannot open or launching fails.
int RunApplication(Application& application, const RendererOptions& renderer,
                   const LoopOptions& loop);

}  // namespace kavro::engine::render
