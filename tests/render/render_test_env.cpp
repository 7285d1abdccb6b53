/*
 * Gives render tests a headless renderer with a fresh scene, made-up SDL input and access to the
 * drawn pixels. Open() builds the session and Close() takes it down, and both reset the Director,
 * the UI queue and other shared state so that nothing carries over between tests. The Push methods
 * only put events in SDL's queue, so a test calls Frame() afterwards to see their effect. Pointer
 * positions are given in design units and converted to window coordinates on the way.
 */
#include "render_test_env.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/write_stats.h"

namespace kavro::engine::render::test {

// Closes any earlier session first, so a test may call it again to start over. The renderer must
// exist before the surface is checked and the scene is run.
void RenderTest::Open(int w, int h) {
    Close();
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    RendererOptions options;
    options.headless = true;
    options.windowWidth = w;
    options.windowHeight = h;
    // Time stands still unless a test changes m_fNow, which makes timed effects such as the
    // caret's blinking repeatable.
    options.clock = [this] { return m_fNow; };
    std::string error;
    m_pRenderer = SceneRenderer::Create(options, &error);
    ASSERT_NE(m_pRenderer, nullptr) << error;
    ASSERT_NE(Director::Instance().GetSurface(), nullptr);
    m_pScene = Scene::Create();
    Director::Instance().RunWithScene(m_pScene);
    // Drained only after the Director has been given the scene, because m_pScene is still used
    // afterwards.
    AutoreleasePool::Instance().Drain();
    ResetGlobalWriteCounts();
}

// Ends editing while the box and renderer still exist, then lets go of the scene, and destroys the
// renderer last. It may run twice, as when a test closes early and TearDown() follows.
void RenderTest::Close() {
    if (EditBox* box = EditBox::GetEditingBox()) {
        box->CloseKeyboard(EditBox::EndAction::kUnknown);
    }
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    AutoreleasePool::Instance().Drain();
    m_pScene = nullptr;
    m_pRenderer.reset();
}

void RenderTest::TearDown() {
    Close();
}

// Draws before stepping, so what a scheduled callback changes in Step() appears in the next frame.
void RenderTest::Frame(float dt) {
    m_pRenderer->Frame();
    Director::Instance().Step(dt);
}

// A failed capture is recorded without stopping the test, and the caller gets an empty image.
RgbaImage RenderTest::Capture() {
    std::optional<RgbaImage> image = m_pRenderer->CaptureFrame();
    EXPECT_TRUE(image.has_value());
    return image.value_or(RgbaImage());
}

void RenderTest::PushMouse(Uint32 type, const Vec2& design) {
    const Vec2 at = m_pRenderer->DesignToWindow(design);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = m_pRenderer->GetWindowId();
        // Motion is sent with the left button held, so it acts as a drag and not as hovering.
        e.motion.state = SDL_BUTTON_LMASK;
        // Floor keeps points just outside the window outside: -0.5 becomes -1, where a plain cast
        // would give 0.
        e.motion.x = static_cast<Sint32>(std::floor(at.x));
        e.motion.y = static_cast<Sint32>(std::floor(at.y));
    } else {
        e.button.windowID = m_pRenderer->GetWindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(std::floor(at.x));
        e.button.y = static_cast<Sint32>(std::floor(at.y));
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Both events are queued together, with no frame drawn between press and release.
void RenderTest::Click(const Vec2& design) {
    PushMouse(SDL_MOUSEBUTTONDOWN, design);
    PushMouse(SDL_MOUSEBUTTONUP, design);
}

void RenderTest::PushWheel(const Vec2& design, float dx, float dy) {
    const Vec2 at = m_pRenderer->DesignToWindow(design);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = m_pRenderer->GetWindowId();
    // The whole-number fields lose fractions: a turn of 0.5 gives 0 here and survives only in
    // preciseY or preciseX.
    e.wheel.x = static_cast<Sint32>(dx);
    e.wheel.y = static_cast<Sint32>(dy);
    e.wheel.preciseX = dx;
    e.wheel.preciseY = dy;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = static_cast<Sint32>(std::floor(at.x));
    e.wheel.mouseY = static_cast<Sint32>(std::floor(at.y));
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void RenderTest::PushText(const std::string& utf8) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = m_pRenderer->GetWindowId();
    // Strictly less, so the zeroed buffer keeps its closing NUL. SDL's 32 bytes hold 31 of text,
    // or ten Hangul syllables of three bytes each.
    ASSERT_LT(utf8.size(), sizeof e.text.text);
    std::memcpy(e.text.text, utf8.data(), utf8.size());
    // SDL accepts text events only while text input is on (an edit box is being edited).
    ASSERT_EQ(SDL_PushEvent(&e), 1) << "text input is off";
}

void RenderTest::PushComposition(const std::string& utf8) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = m_pRenderer->GetWindowId();
    ASSERT_LT(utf8.size(), sizeof e.edit.text);
    std::memcpy(e.edit.text, utf8.data(), utf8.size());
    e.edit.start = 0;
    e.edit.length = 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << "text input is off";
}

// Sends the press alone, with no matching release.
void RenderTest::PushKey(SDL_Keycode key, Uint16 mod) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.windowID = m_pRenderer->GetWindowId();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The event's data fields stay zero, so a size change sent this way carries no new size.
void RenderTest::PushWindowEvent(Uint8 event) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_pRenderer->GetWindowId();
    e.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Anchored at its lower-left corner: 0, 0, 360, 640 covers the lower-left quarter of a 720 by 1280
// scene.
ImageView* RenderTest::AddImage(Node* parent, const std::string& picture, float x, float y, float w,
                                float h) {
    ImageView* image = ImageView::Create(picture);
    image->SetAnchorPoint(Vec2(0, 0));
    image->SetPosition(x, y);
    image->SetContentSize(Size(w, h));
    parent->AddChild(image);
    return image;
}

// Reads the expected colour from the picture file itself, so tests need not repeat its values.
Rgba RenderTest::PicturePixel(const std::string& picture, int x, int y) {
    std::string error;
    const std::optional<RgbaImage> image = LoadPicture(FileUtils::FullPathFor(picture), &error);
    EXPECT_TRUE(image.has_value()) << error;
    return image ? image->At(x, y) : Rgba();
}

// Alpha is ignored and the limit is inclusive: with a tolerance of 2, 25 matches 27 but not 28.
bool Near(const Rgba& a, const Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(const Rgba& c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

}  // namespace kavro::engine::render::test
