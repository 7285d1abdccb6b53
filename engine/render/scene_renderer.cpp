/*
 * Drives the frame: SDL events go to the input router, the editing state is refreshed, a display
 * list is built from the running scene, and its stamp decides whether the painter redraws the
 * design-size target. A drawn target is then composited into the window and presented. Two flags
 * link these steps: force makes the next update draw whatever the stamp says, and presentPending
 * remembers a drawn target the window still lacks, for instance after a capture. Create also hooks
 * the engine's text measuring and, with a window, its idle wait to SDL; the destructor unhooks
 * them before the session closes.
 */
#include "engine/render/scene_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/application.h"
#include "engine/debug_log.h"
#include "engine/director.h"
#include "engine/render/display_list.h"
#include "engine/render/font_cache.h"
#include "engine/render/frame_stamp.h"
#include "engine/render/input_router.h"
#include "engine/render/painter.h"
#include "engine/render/picture_cache.h"
#include "engine/render/sdl_session.h"
#include "engine/render/text_texture_cache.h"
#include "engine/scene.h"
#include "engine/surface.h"
#include "engine/text_metrics.h"
#include "engine/ui_thread_queue.h"
#include "engine/widgets/edit_box.h"

namespace kavro::engine::render {

namespace {

// The caret shows for the first half of every second of editing (restarting at each change).
constexpr double kCaretPeriod = 1.0;
// Larger design resolutions are refused as a texture size (no screen needs them).
constexpr int kMaxTargetSide = 8192;

// The origin of this clock is arbitrary, so only differences between two readings mean anything.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Members are destroyed in reverse order: the textures and fonts go before the SDL session
// (renderer and libraries) that made them.
struct SceneRenderer::Impl final : WindowMapping {
    RendererOptions options;
    std::unique_ptr<SdlSession> session;
    FontCache fonts;
    std::unique_ptr<PictureCache> pictures;
    std::unique_ptr<TextTextureCache> texts;
    std::unique_ptr<Painter> painter;
    // Holds a reference to this Impl as its window mapping, so the Impl must stay at one address;
    // it lives on the heap and only the pointer to it moves.
    InputRouter router;
    DisplayListBuilder builder;
    DisplayList list;
    // Written by SyncEditing and read by the list builder, so it has to be refreshed before a list
    // is built.
    EditingState editing;
    // Owned here. The sizes below describe it only while it is not null; PrepareTarget compares
    // them with the design size to decide on a new texture.
    SDL_Texture* target = nullptr;
    int targetW = 0;
    int targetH = 0;
    bool force = true;            // draw the next frame whatever the stamp says
    bool presentPending = false;  // the target holds a frame the window has not shown
    bool haveStamp = false;
    uint64_t lastStamp = 0;
    // Clock reading from which the caret's phase is counted.
    double blinkStart = 0.0;
    // The edited box's text write count as last seen; a different count means the text was written
    // since.
    uint64_t editingTextWrites = 0;
    RenderStats stats;

    explicit Impl(const RendererOptions& o)
        : options(o), fonts(o.defaultFont), router(*this), builder(o.defaultFont) {
        // Filled in once, so the rest of the code can call the clock without testing it.
        if (!options.clock) {
            options.clock = SteadySeconds;
        }
    }

    // The body runs before the members are destroyed, so the renderer that made the target still
    // exists here.
    ~Impl() override {
        if (target != nullptr) {
            SDL_DestroyTexture(target);
        }
    }

    // ---- window mapping ------------------------------------------------------------------
    Vec2 WindowToDesign(int x, int y) const override {
        Surface* surface = Director::Instance().GetSurface();
        if (surface == nullptr) {
            return Vec2(static_cast<float>(x), static_cast<float>(y));
        }
        // Mouse positions come in window units, which on a high-density display are larger than
        // output pixels. With a window 450 wide and an output 900 wide, sx is 2 and x = 10 becomes
        // (10 + 0.5) * 2 = 21.
        int ww = 0, wh = 0, ow = 0, oh = 0;
        session->WindowSize(ww, wh);
        session->OutputSize(ow, oh);
        const float sx = ww > 0 ? static_cast<float>(ow) / static_cast<float>(ww) : 1.0f;
        const float sy = wh > 0 ? static_cast<float>(oh) / static_cast<float>(wh) : 1.0f;
        // The centre of the window pixel under the pointer.
        return surface->ConvertFramePointToDesign(
            Vec2((static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy));
    }

    // All four edges count as inside. Without a surface there is no design area, so the answer is
    // false.
    bool IsOnDesignArea(const Vec2& p) const override {
        Surface* surface = Director::Instance().GetSurface();
        if (surface == nullptr) {
            return false;
        }
        const Size& d = surface->GetDesignResolutionSize();
        return p.x >= 0 && p.y >= 0 && p.x <= d.width && p.y <= d.height;
    }

    // The way back from design to window units, with y flipped because the viewport is measured
    // from the bottom. For an output of 900 x 1600, a window of 450 x 800, a viewport at the
    // origin and a scale of 1.25, the point (360, 640) becomes pixel (450, 1600 - 800 = 800) and
    // then window point (225, 400).
    Vec2 DesignToWindow(const Vec2& p) const {
        Surface* surface = Director::Instance().GetSurface();
        if (surface == nullptr) {
            return p;
        }
        int ww = 0, wh = 0, ow = 0, oh = 0;
        session->WindowSize(ww, wh);
        session->OutputSize(ow, oh);
        const Rect& vp = surface->GetViewport();
        const float scale = surface->GetScale();
        const float px = vp.origin.x + p.x * scale;
        const float pyFromBottom = vp.origin.y + p.y * scale;
        const float py = static_cast<float>(oh) - pyFromBottom;
        const float sx = ow > 0 ? static_cast<float>(ww) / static_cast<float>(ow) : 1.0f;
        const float sy = oh > 0 ? static_cast<float>(wh) / static_cast<float>(oh) : 1.0f;
        return Vec2(px * sx, py * sy);
    }

    // ---- frame ---------------------------------------------------------------------------
    void HandleEvent(const SDL_Event& e) {
        if (e.type == SDL_WINDOWEVENT) {
            switch (e.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_RESTORED:
                    // The display list may be unchanged after these events, so the stamp alone
                    // would leave the window without a new picture.
                    force = true;
                    break;
                default:
                    break;
            }
        } else if (e.type == SDL_RENDER_TARGETS_RESET) {
            // The target texture still exists but its contents are lost, so it only needs painting
            // again.
            force = true;
        } else if (e.type == SDL_RENDER_DEVICE_RESET) {
            // Every texture is gone: start the caches and the target again.
            texts->Clear();
            pictures->Clear();
            // Left null, so that PrepareTarget makes a new one on the next update.
            if (target != nullptr) {
                SDL_DestroyTexture(target);
                target = nullptr;
            }
            force = true;
        }
        // The router gets the events handled above as well.
        router.Handle(e);
    }

    void ProcessEvents() {
        SDL_Event e;
        int handled = 0;
        // Bounded, so a flood of events cannot starve the frame.
        for (; handled < 4096 && SDL_PollEvent(&e) != 0; ++handled) {
            HandleEvent(e);
        }
        // Comes after the whole batch, so a box that gained or lost focus through these events is
        // already the right one.
        SyncEditing();
        Director& director = Director::Instance();
        if (handled > 0) {
            director.RequestFrame();  // input tends to come in runs
        }
        // The caret flips every half second. At 0.7 s after blinkStart the phase is 0.2, so a
        // frame is asked for within 0.3 s, when the caret shows again.
        if (editing.box != nullptr) {
            // The caret's next change of phase.
            const double phase = std::fmod(options.clock() - blinkStart, kCaretPeriod * 0.5);
            director.RequestFrameWithin(kCaretPeriod * 0.5 - phase);
        }
    }

    // Brings the editing state in line with the box the router is editing, restarts the blink when
    // the box or its text changes, and tells the router where the box lies in the window.
    // ProcessEvents, Render and both captures call it, so a picture taken without processing
    // events first still has a current caret.
    void SyncEditing() {
        EditBox* box = router.SyncTextInput();
        const double now = options.clock();
        if (box != editing.box) {
            editing.box = box;
            blinkStart = now;
            // Takes the present count as the baseline, so text written before editing began is not
            // mistaken for typing.
            editingTextWrites = box != nullptr ? box->GetWriteCounts().text : 0;
        }
        editing.composition = router.GetComposition();
        if (box == nullptr) {
            editing.caretVisible = false;
            return;
        }
        // Typing shows the caret at once.
        if (box->GetWriteCounts().text != editingTextWrites) {
            editingTextWrites = box->GetWriteCounts().text;
            blinkStart = now;
        }
        // Visible at 0.3 s after blinkStart, hidden at 0.7 s, visible again at 1.2 s.
        editing.caretVisible = std::fmod(now - blinkStart, kCaretPeriod) < kCaretPeriod * 0.5;
        // Design y runs up, so the top edge is the maximum y and the bottom edge the minimum.
        const Rect world = box->GetBoundingBoxWorld();
        const Vec2 topLeft = DesignToWindow(Vec2(world.GetMinX(), world.GetMaxY()));
        const Vec2 bottomRight = DesignToWindow(Vec2(world.GetMaxX(), world.GetMinY()));
        // Converting a float that is not finite or does not fit an int is undefined in C++, so
        // such values become 0 or are clamped first.
        const auto px = [](float v) {
            return std::isfinite(v) ? static_cast<int>(std::clamp(v, -65536.0f, 65536.0f)) : 0;
        };
        router.SetTextInputArea(SDL_Rect{px(topLeft.x), px(topLeft.y),
                                         px(bottomRight.x) - px(topLeft.x),
                                         px(bottomRight.y) - px(topLeft.y)});
    }

    // Keeps the surface's frame at the drawable size and the target at the design size.
    bool PrepareTarget(Surface* surface) {
        int ow = 0, oh = 0;
        session->OutputSize(ow, oh);
        const Size frame(static_cast<float>(ow), static_cast<float>(oh));
        // A new frame size changes how the target is placed in the window but not necessarily the
        // display list, hence the forced frame.
        if (!(surface->GetFrameSize() == frame)) {
            surface->SetFrameSize(frame);
            force = true;
        }
        const Size& design = surface->GetDesignResolutionSize();
        // Tested before rounding, because lround has no defined result for infinite, NaN or far
        // too large values.
        if (!std::isfinite(design.width) || !std::isfinite(design.height) ||
            design.width > kMaxTargetSide || design.height > kMaxTargetSide) {
            return false;
        }
        const int w = static_cast<int>(std::lround(design.width));
        const int h = static_cast<int>(std::lround(design.height));
        // Rounding can still yield 0, as for a side of 0.4.
        if (w <= 0 || h <= 0 || w > kMaxTargetSide || h > kMaxTargetSide) {
            return false;
        }
        if (target == nullptr || w != targetW || h != targetH) {
            if (target != nullptr) {
                SDL_DestroyTexture(target);
            }
            target = SDL_CreateTexture(session->Renderer(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, w, h);
            // The target is null at this point, so the next frame tries again.
            if (target == nullptr) {
                DebugLog("render: cannot create the %dx%d frame texture: %s", w, h, SDL_GetError());
                return false;
            }
            // The target is stretched or shrunk to the viewport, and linear filtering smooths that
            // step.
            SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
            targetW = w;
            targetH = h;
            force = true;
        }
        return true;
    }

    // Brings the design-resolution target up to date; true when it was drawn.
    bool UpdateTarget() {
        Surface* surface = Director::Instance().GetSurface();
        if (surface == nullptr || !PrepareTarget(surface)) {
            return false;
        }
        // Built even when nothing will be drawn, because the stamp is computed from the list.
        builder.Build(Director::Instance().GetRunningScene(), editing, list);
        stats.lastItems = list.items.size();
        const uint64_t stamp = ComputeFrameStamp(list);
        // haveStamp keeps the initial zero in lastStamp from passing for a real stamp.
        if (!force && haveStamp && stamp == lastStamp) {
            return false;
        }
        // The painter draws into whatever target is current, so it is selected first. Going back
        // to null returns later drawing to the window.
        SDL_SetRenderTarget(session->Renderer(), target);
        painter->Paint(list, static_cast<float>(targetH));
        SDL_SetRenderTarget(session->Renderer(), nullptr);
        lastStamp = stamp;
        haveStamp = true;
        force = false;
        // Stays set until Render or CaptureWindow presents. After a CaptureFrame that drew, the
        // next Render therefore presents although it finds nothing to draw.
        presentPending = true;
        ++stats.redraws;
        stats.lastDrawCalls = painter->DrawCalls();
        return true;
    }

    // The target scaled into the window's back buffer, letterbox black.
    void Composite() {
        SDL_Renderer* r = session->Renderer();
        SDL_SetRenderTarget(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        Surface* surface = Director::Instance().GetSurface();
        if (target == nullptr || surface == nullptr) {
            return;
        }
        const Rect& vp = surface->GetViewport();
        const float frameH = surface->GetFrameSize().height;
        // Edges are rounded rather than the size, so the picture begins and ends on whole pixels:
        // from 10.4 to 110.6 gives 10 to 111, a width of 101. In y the viewport is measured from
        // the bottom, so with a frame height of 800 a top edge at 700 lands on row 100.
        const float x0 = std::nearbyint(vp.GetMinX());
        const float x1 = std::nearbyint(vp.GetMaxX());
        const float y0 = std::nearbyint(frameH - vp.GetMaxY());
        const float y1 = std::nearbyint(frameH - vp.GetMinY());
        const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopyF(r, target, nullptr, &dst);
    }

    bool Render() {
        ++stats.frames;
        // Returning here leaves force and presentPending as they are, so a frame still owed is
        // shown once the application is back in the foreground.
        if (router.IsInBackground()) {
            return false;  // drawing stops in the background; the scene keeps running
        }
        const bool drew = UpdateTarget();
        if (!drew) {
            ++stats.skipped;
        }
        // Asks for a pending picture rather than for drew, because a capture may have done the
        // drawing earlier.
        if (presentPending) {
            Composite();
            SDL_RenderPresent(session->Renderer());
            presentPending = false;
            ++stats.presents;
        }
        return drew;
    }

    // A null texture selects the window's back buffer. SDL converts the pixels to RGBA32, so the
    // target's own format does not matter to the caller, and the window is made the current target
    // again whether or not the read succeeds.
    std::optional<RgbaImage> ReadPixels(SDL_Texture* from, int w, int h) {
        SDL_Renderer* r = session->Renderer();
        if (SDL_SetRenderTarget(r, from) != 0) {
            return std::nullopt;
        }
        RgbaImage image;
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        const int rc =
            SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), w * 4);
        SDL_SetRenderTarget(r, nullptr);
        if (rc != 0) {
            DebugLog("render: cannot read pixels: %s", SDL_GetError());
            return std::nullopt;
        }
        return image;
    }
};

SceneRenderer::SceneRenderer(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}

// Removes the hooks set by Create while the session is still open: m_pImpl is destroyed only after
// this body. A wake listener left behind would go on pushing events after SDL had closed.
SceneRenderer::~SceneRenderer() {
    // The measurer points into the font cache that goes with the Impl.
    SetTextMeasurer(nullptr);
    if (!m_pImpl->session->IsHeadless()) {
        UiThreadQueue::Instance().SetWakeListener(nullptr);
        Director::Instance().SetIdleWait(nullptr);
    }
}

// The session comes first because the caches and the painter need its renderer. The hooks into the
// engine are set last, after the only step that returns an error, so a failed Create has none to
// undo.
std::unique_ptr<SceneRenderer> SceneRenderer::Create(const RendererOptions& options,
                                                     std::string* error) {
    auto impl = std::make_unique<Impl>(options);
    SessionOptions so;
    so.headless = options.headless;
    so.width = options.windowWidth;
    so.height = options.windowHeight;
    so.title = options.title;
    so.resizable = options.resizable;
    impl->session = SdlSession::Open(so, error);
    if (impl->session == nullptr) {
        return nullptr;
    }
    SDL_Renderer* r = impl->session->Renderer();
    impl->pictures = std::make_unique<PictureCache>(r);
    impl->texts = std::make_unique<TextTextureCache>(r, options.textCacheBytes);
    // Keeps references to the caches and fonts, all of which are owned by the same Impl.
    impl->painter = std::make_unique<Painter>(r, *impl->pictures, impl->fonts, *impl->texts);

    Director& director = Director::Instance();
    // A surface the Director already has is kept as it is, with its own design resolution.
    if (director.GetSurface() == nullptr) {
        int ow = 0, oh = 0;
        impl->session->OutputSize(ow, oh);
        Surface* surface =
            Surface::Create(options.title, Size(static_cast<float>(ow), static_cast<float>(oh)));
        surface->SetDesignResolutionSize(options.designResolution.width,
                                         options.designResolution.height,
                                         ResolutionPolicy::kShowAll);
        director.SetSurface(surface);
    }
    if (!options.headless) {
        // In a window the idle frame loop sleeps in SDL's event wait, so that input wakes it;
        // a post to the UI-thread queue (or End) wakes it with an event of its own. Headless
        // there is no input but the engine's own, and the loop sleeps on the queue.
        director.SetIdleWait([](std::chrono::steady_clock::time_point deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Less than a millisecond left truncates to 0 and does not wait. The null event
            // pointer leaves the event that ended the wait in the queue, where ProcessEvents will
            // find it.
            if (left.count() > 0) {
                SDL_WaitEventTimeout(nullptr, static_cast<int>(left.count()));
            }
        });
        // SDL allows SDL_PushEvent from other threads. ProcessEvents counts the wake event as
        // handled and so requests a frame.
        UiThreadQueue::Instance().SetWakeListener([] {
            SDL_Event wake;
            SDL_zero(wake);
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        });
    }
    // The pointer stays good when the unique_ptr is moved below, since the Impl itself does not
    // move.
    FontCache* fonts = &impl->fonts;
    SetTextMeasurer([fonts](const std::string& text, const std::string& font, float size) {
        return fonts->Measure(text, font, size);
    });
    return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(impl)));
}

void SceneRenderer::Frame() {
    ProcessEvents();
    Render();
}

void SceneRenderer::ProcessEvents() {
    m_pImpl->ProcessEvents();
}

// Refreshes the editing state again, because the scene may have changed since ProcessEvents or
// that call may not have been made at all.
bool SceneRenderer::Render() {
    m_pImpl->SyncEditing();
    return m_pImpl->Render();
}

void SceneRenderer::Invalidate() {
    m_pImpl->force = true;
}

// Draws if needed but does not present; the window catches up at the next Render. Works in the
// background too, since that test is made only in Render.
std::optional<RgbaImage> SceneRenderer::CaptureFrame() {
    m_pImpl->SyncEditing();
    m_pImpl->UpdateTarget();
    if (m_pImpl->target == nullptr) {
        return std::nullopt;
    }
    return m_pImpl->ReadPixels(m_pImpl->target, m_pImpl->targetW, m_pImpl->targetH);
}

std::optional<RgbaImage> SceneRenderer::CaptureWindow() {
    m_pImpl->SyncEditing();
    m_pImpl->UpdateTarget();
    // Composed anew even when nothing was drawn, because the back buffer is not guaranteed to hold
    // the last picture after a present. It must also be read before the present below for the same
    // reason.
    m_pImpl->Composite();
    int ow = 0, oh = 0;
    m_pImpl->session->OutputSize(ow, oh);
    std::optional<RgbaImage> image = m_pImpl->ReadPixels(nullptr, ow, oh);
    // What was read is what the window shows from now on.
    SDL_RenderPresent(m_pImpl->session->Renderer());
    m_pImpl->presentPending = false;
    ++m_pImpl->stats.presents;
    return image;
}

bool SceneRenderer::SaveScreenshot(const std::string& path, std::string* error) {
    const std::optional<RgbaImage> image = CaptureFrame();
    if (!image) {
        if (error != nullptr) {
            *error = "no frame to save";
        }
        return false;
    }
    return SavePng(*image, path, error);
}

// The counters are captured by reference, which works because MainLoop runs to its end inside this
// call. With maxFrames = 3 the third callback draws its frame, saves the screenshot if a path is
// given, and then ends the loop.
int SceneRenderer::Run(const LoopOptions& options) {
    Director& director = Director::Instance();
    uint64_t frames = 0;
    bool shotFailed = false;
    director.SetFrameCallback([&] {
        Frame();
        ++frames;
        if (options.maxFrames != 0) {
            director.RequestFrame();  // a run of so many frames does not sleep between them
        }
        if (options.maxFrames != 0 && frames >= options.maxFrames) {
            if (!options.screenshotPath.empty()) {
                std::string error;
                if (!SaveScreenshot(options.screenshotPath, &error)) {
                    DebugLog("render: screenshot: %s", error.c_str());
                    shotFailed = true;
                }
            }
            director.End();
        }
    });
    const int rc = director.MainLoop();
    // A failed screenshot overrides the loop's own result.
    return shotFailed ? 1 : rc;
}

Vec2 SceneRenderer::WindowToDesign(int x, int y) const {
    return m_pImpl->WindowToDesign(x, y);
}

Vec2 SceneRenderer::DesignToWindow(const Vec2& design) const {
    return m_pImpl->DesignToWindow(design);
}

uint32_t SceneRenderer::GetWindowId() const {
    return SDL_GetWindowID(m_pImpl->session->Window());
}

bool SceneRenderer::IsHeadless() const {
    return m_pImpl->session->IsHeadless();
}

bool SceneRenderer::IsInBackground() const {
    return m_pImpl->router.IsInBackground();
}

const std::string& SceneRenderer::GetComposition() const {
    return m_pImpl->router.GetComposition();
}

// Works on a copy: the frame counters are kept in the Impl, while the text and picture figures are
// fetched from their caches at the time of the call.
RenderStats SceneRenderer::GetStats() const {
    RenderStats s = m_pImpl->stats;
    s.textRasterisations = m_pImpl->texts->Rasterisations();
    s.textCacheEntries = m_pImpl->texts->Entries();
    s.pictureLoads = m_pImpl->pictures->LoadCount();
    return s;
}

// The renderer is opened before Launch, so labels the application creates there are already
// measured with the real font. If Launch fails, r goes out of scope and its destructor removes the
// hooks.
int RunApplication(Application& application, const RendererOptions& renderer,
                   const LoopOptions& loop) {
    std::string error;
    std::unique_ptr<SceneRenderer> r = SceneRenderer::Create(renderer, &error);
    if (r == nullptr) {
        DebugLog("render: cannot open the renderer: %s", error.c_str());
        return 1;
    }
    if (!application.Launch()) {
        return 1;
    }
    return r->Run(loop);
}

}  // namespace kavro::engine::render
